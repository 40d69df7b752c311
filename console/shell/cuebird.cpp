#include "console/shell/cuebird.h"

#include "console/layout/displayoptionform.h"

#include <QDir>

Cuebird::Cuebird(QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("Cuebird"));
    setWindowTitle(QStringLiteral("Cuebird"));
    m_state.StartDirectory = QDir::currentPath();
    BuildCuebirdDesign(*this, *this);
    // The display-options window exists, hidden, for the life of the main window: it is the
    // store of the display options.
    m_displayOptions = std::make_unique<DisplayOptionForm>(*this);
    connectLayoutEvents();
    setUpLineDisplay();
    setUpClockTick();
}

Cuebird::~Cuebird() = default;
