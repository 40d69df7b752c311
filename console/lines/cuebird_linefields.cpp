// The events of a row's fields: a double-click acts as a click on the row's first enabled
// hybrid key, a right click opens the caller-data window for the row. The user field answers
// neither.
#include "console/shell/cuebird.h"

#include "common/trace.h"

// The field name serves only the trace label; the row index alone decides which keys are asked, so
// a double-click acts the same from whichever field it comes.
void Cuebird::lineFieldDblClick(const char *field, int Index)
{
    // A local holds the built label because RunTraced gets only a pointer into it. The field
    // "LineCity" gives "Cuebird_LineCity_DblClick".
    const QByteArray where = QByteArray("Cuebird_") + field + "_DblClick";
    RunTraced(where.constData(), [&] {
        // The click handlers are called directly, not through the key controls, so the enabled
        // state has to be asked here. With both keys enabled only the first acts; with both
        // disabled the double-click does nothing.
        if (OnKappa1(Index)->isEnabled())
            OnKappa1_Click(Index);
        else if (OnKappa2(Index)->isEnabled())
            OnKappa2_Click(Index);
    });
}

// Shared by the fields' mouse-up handlers; the pointer's position never reaches it, since the row
// is all the window needs.
void Cuebird::lineFieldMouseUp(const char *field, int Index, int Button)
{
    const QByteArray where = QByteArray("Cuebird_") + field + "_MouseUp";
    RunTraced(where.constData(), [&] {
        // Releases of the other buttons arrive here too, those of a double-click among them, and
        // must not open the window.
        if (Button != 2)
            return;
        openCallerData(Index);
    });
}

// This handler and its siblings below differ only in the name they pass on. That name must be the
// field's own, or a failure would be traced under another field.
void Cuebird::LineNumb_DblClick(int Index)
{
    lineFieldDblClick("LineNumb", Index);
}

// The unnamed parameters are unused, but they keep the signature that the table in
// connectLineFieldEvents needs for its mouse-up pointers.
void Cuebird::LineNumb_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineNumb", Index, Button);
}

void Cuebird::LineStatus_DblClick(int Index)
{
    lineFieldDblClick("LineStatus", Index);
}

void Cuebird::LineStatus_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineStatus", Index, Button);
}

void Cuebird::LineTime_DblClick(int Index)
{
    lineFieldDblClick("LineTime", Index);
}

void Cuebird::LineTime_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineTime", Index, Button);
}

void Cuebird::LineName_DblClick(int Index)
{
    lineFieldDblClick("LineName", Index);
}

void Cuebird::LineName_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineName", Index, Button);
}

void Cuebird::LineStreetAdd_DblClick(int Index)
{
    lineFieldDblClick("LineStreetAdd", Index);
}

void Cuebird::LineStreetAdd_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineStreetAdd", Index, Button);
}

void Cuebird::LineCity_DblClick(int Index)
{
    lineFieldDblClick("LineCity", Index);
}

void Cuebird::LineCity_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineCity", Index, Button);
}

void Cuebird::LineState_DblClick(int Index)
{
    lineFieldDblClick("LineState", Index);
}

void Cuebird::LineState_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineState", Index, Button);
}

void Cuebird::LineZipCode_DblClick(int Index)
{
    lineFieldDblClick("LineZipCode", Index);
}

void Cuebird::LineZipCode_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineZipCode", Index, Button);
}

void Cuebird::LinePhoneNumber_DblClick(int Index)
{
    lineFieldDblClick("LinePhoneNumber", Index);
}

void Cuebird::LinePhoneNumber_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LinePhoneNumber", Index, Button);
}

void Cuebird::LineStation_DblClick(int Index)
{
    lineFieldDblClick("LineStation", Index);
}

void Cuebird::LineStation_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineStation", Index, Button);
}

void Cuebird::LineBand_DblClick(int Index)
{
    lineFieldDblClick("LineBand", Index);
}

void Cuebird::LineBand_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineBand", Index, Button);
}

void Cuebird::LineComments_DblClick(int Index)
{
    lineFieldDblClick("LineComments", Index);
}

void Cuebird::LineComments_MouseUp(int Index, int Button, int, double, double)
{
    lineFieldMouseUp("LineComments", Index, Button);
}

// Call this once for each set of labels a row gets: Qt does not recognise a repeated lambda
// connection, so a second call on the same labels would run each handler twice per event.
void Cuebird::connectLineFieldEvents(int i)
{
    // Holds pointers to members rather than to controls, so one static table serves every row; the
    // row comes in only through `i`.
    struct Field {
        ControlArray<Label> Cuebird::*array;
        void (Cuebird::*dblClick)(int);
        void (Cuebird::*mouseUp)(int, int, int, double, double);
    };
    // A field missing from this table stays silent even if its handlers exist, because the
    // connections below are made from these entries alone.
    static const Field fields[] = {
        {&Cuebird::LineNumb, &Cuebird::LineNumb_DblClick, &Cuebird::LineNumb_MouseUp},
        {&Cuebird::LineStatus, &Cuebird::LineStatus_DblClick, &Cuebird::LineStatus_MouseUp},
        {&Cuebird::LineTime, &Cuebird::LineTime_DblClick, &Cuebird::LineTime_MouseUp},
        {&Cuebird::LineName, &Cuebird::LineName_DblClick, &Cuebird::LineName_MouseUp},
        {&Cuebird::LineStreetAdd, &Cuebird::LineStreetAdd_DblClick,
         &Cuebird::LineStreetAdd_MouseUp},
        {&Cuebird::LineCity, &Cuebird::LineCity_DblClick, &Cuebird::LineCity_MouseUp},
        {&Cuebird::LineState, &Cuebird::LineState_DblClick, &Cuebird::LineState_MouseUp},
        {&Cuebird::LineZipCode, &Cuebird::LineZipCode_DblClick, &Cuebird::LineZipCode_MouseUp},
        {&Cuebird::LinePhoneNumber, &Cuebird::LinePhoneNumber_DblClick,
         &Cuebird::LinePhoneNumber_MouseUp},
        {&Cuebird::LineStation, &Cuebird::LineStation_DblClick, &Cuebird::LineStation_MouseUp},
        {&Cuebird::LineBand, &Cuebird::LineBand_DblClick, &Cuebird::LineBand_MouseUp},
        {&Cuebird::LineComments, &Cuebird::LineComments_DblClick, &Cuebird::LineComments_MouseUp},
    };
    for (const Field &f : fields) {
        // A row the layout is still making may lack some of its fields.
        Label *label = (this->*f.array).get(i);
        if (!label)
            continue;
        // `f` is copied into the lambda, as is `i`, so the connection does not depend on the
        // loop's variables. Passing `this` as context ends the connection when the window is
        // destroyed.
        connect(label, &Control::dblClick, this, [this, f, i] { (this->*f.dblClick)(i); });
        connect(label, &Control::mouseUp, this, [this, f, i](int b, int s, double x, double y) {
            (this->*f.mouseUp)(i, b, s, x, y);
        });
    }
}
