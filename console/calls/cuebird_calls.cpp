// Call control's procedures of the main window.
#include "console/shell/cuebird.h"

#include "console/calls/dialform.h"

// Stand-ins until call control is built: each records its call.

void Cuebird::NextButton_Click()
{
    m_standIns.record(QStringLiteral("NextButton_Click"));
}

void Cuebird::NextToConfButton_Click()
{
    m_standIns.record(QStringLiteral("NextToConfButton_Click"));
}

void Cuebird::Dial_Click()
{
    // The dial pad, modeless; one at a time.
    if (!m_dialForm)
        m_dialForm = new DialForm(*this);
    m_dialForm->show();
}

DialForm *Cuebird::dialForm() const
{
    return m_dialForm;
}

void Cuebird::Hold1_Click()
{
    m_standIns.record(QStringLiteral("Hold1_Click"));
}

void Cuebird::Hold2_Click()
{
    m_standIns.record(QStringLiteral("Hold2_Click"));
}

void Cuebird::Drop1_Click()
{
    m_standIns.record(QStringLiteral("Drop1_Click"));
}

void Cuebird::Drop2_Click()
{
    m_standIns.record(QStringLiteral("Drop2_Click"));
}

void Cuebird::OnKappa1_Click(int Index)
{
    m_standIns.record(QStringLiteral("OnKappa1_Click(%1)").arg(Index));
}

void Cuebird::OnKappa2_Click(int Index)
{
    m_standIns.record(QStringLiteral("OnKappa2_Click(%1)").arg(Index));
}
