#pragma once

#include "console/forms/controlarray.h"
#include "console/forms/controls.h"
#include "console/forms/form.h"

#include <QString>

#include <array>
#include <optional>

class Cuebird;
class QTimer;

// The caller-data window "Caller Data": ten boxes for the caller fields of one row, of which it
// offers those the log-field flags choose. It opens with what the row shows; "&Exit" puts the
// boxes its user changed on the row, makes the line's caller record what the row then shows,
// sends that to the server for every console of the studio group and closes the window. A box
// left as it was loaded (a field not offered included) keeps what the row shows at the press,
// which another console may have sent meanwhile; a window whose user changed nothing stores and
// sends nothing. The main window keeps at most one.
//
// The window works for the row it was loaded for: an opener for another row loads it afresh,
// and "&Exit" stores for its own row whatever `DataEntryLine` became meanwhile.
class Form4 : public Form {
    Q_OBJECT
public:
    // Each box's log size: what the caller log keeps of the field.
    static constexpr int BoxSize[11] = {0, 30, 40, 25, 15, 12, 15, 10, 6, 100, 100};

    explicit Form4(Cuebird &main);
    ~Form4() override;

    ControlArray<::Label> Label;
    ControlArray<TextBox> TheText;
    CommandButton *Command3D1 = nullptr;
    QTimer *UnloadTimer = nullptr;

    // The load: places the offered fields, fills them from the row `DataEntryLine` names and
    // fits the window's height and top. Runs again for an opener of another row.
    void Form_Load();
    void TheText_KeyPress(int Index, int &KeyAscii);
    // "&Exit".
    void Command3D1_Click();
    void UnloadTimer_Timer();

    // The row the window was loaded for.
    int loadedRow() const { return m_row; }
    // The load refused the window (entry not allowed): it unloads itself at once.
    bool refused() const { return m_refused; }

private:
    // What a press of "&Exit" puts on the row: the text of each box its user changed, none for
    // a box that still holds what the load put in it.
    using Changes = std::array<std::optional<QString>, 10>;

    void buildDesign();
    Changes changes() const;
    // The changed fields on the row, then the record made what the row shows.
    void store(int row, const Changes &changed);
    // Steps 1 to 6 of "&Exit" for `row`: the row, the record, then the sends. False when a send
    // failed for good (traced and told); throws for the unconnected socket.
    bool StoreAndSend(int row, const Changes &changed);
    // The first offered box after box `index`, 0 for none.
    int nextOfferedBox(int index) const;
    int firstOfferedBox() const;
    void unload();

    Cuebird &m_main;
    int m_row = -1;
    bool m_refused = false;
    bool m_unloading = false;
    bool m_pressRunning = false;
    // Raised by every load, so a press that waited through a reload leaves the new row alone.
    int m_loads = 0;
    // What the load put in each box.
    std::array<QString, 10> m_loaded;
    // The row's call when the window was loaded (`Cuebird::rowCall`).
    quint64 m_call = 0;
};
