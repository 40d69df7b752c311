/*
 * Builds the wait window whole in its constructor: one centred plain-text label inside a margin,
 * in a window the user cannot resize.
 */
#include "console/layout/standby.h"

#include <QLabel>
#include <QVBoxLayout>

Standby::Standby(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Standby"));
    setWindowTitle(QStringLiteral("Cuebird"));
    m_text = new QLabel(QStringLiteral("Please wait while Cuebird reconfigures!"), this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_text);
    QFont font = m_text->font();
    font.setBold(true);
    m_text->setFont(font);
    // Measured after the bold font is set, so the hint fits the bold text.
    setFixedSize(sizeHint().expandedTo(QSize(320, 90)));
}

QString Standby::text() const
{
    return m_text->text();
}
