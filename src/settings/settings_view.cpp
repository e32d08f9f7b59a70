/*
 * Builds the fixed-width settings panel. A Shortcuts section holds a recorder and a hidden warning
 * row for each global shortcut, plus Restore Defaults, and a General section holds the Open at
 * login toggle. The recorders and Restore Defaults write to AppSettings, whose change signals
 * drive refreshWarnings to update the warnings and resize the panel. The toggle writes the
 * autostart entry through LoginItem and is then reset from what isEnabled reads back, both after a
 * change and each time the view is shown.
 */
#include "settings/settings_view.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "settings/model/app_settings.h"
#include "settings/login_item.h"
#include "settings/shortcut_recorder.h"
#include "ui/toggle_switch.h"

namespace {

// A bold copy of the label's own font; the size is unchanged.
QLabel* sectionHeader(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame* sectionBox(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setFrameShape(QFrame::StyledPanel);
    return box;
}

} // namespace

SettingsView::SettingsView(AppSettings& settings, bool launchAtLogin, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    // Width and size policy are fixed. The height follows the content through adjustSize in
    // refreshWarnings.
    setFixedWidth(420);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* root = new QVBoxLayout(this);
    // A blank band above the first section, as a grouped form has; spare height goes below.
    root->setContentsMargins(20, 28, 20, 20);
    root->setSpacing(8);

    root->addWidget(sectionHeader(QStringLiteral("Shortcuts"), this));
    QFrame* shortcuts = sectionBox(this);
    auto* shortcutRows = new QFormLayout(shortcuts);
    // Keeps the recorders at their natural width instead of stretching them across the row.
    shortcutRows->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    shortcutRows->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // text is a reference to a member pointer, so each call fills m_popupWarningText or
    // m_quickNoteWarningText. The returned container is the part that gets shown or hidden. The
    // icon is top-aligned so it stays beside the first line when the text wraps.
    auto makeWarning = [this, shortcuts](QLabel*& text) {
        auto* warning = new QWidget(shortcuts);
        auto* row = new QHBoxLayout(warning);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* icon = new QLabel(warning);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(14, 14));
        text = new QLabel(warning);
        text->setWordWrap(true);
        QFont callout = text->font();
        callout.setPixelSize(12);
        text->setFont(callout);
        QPalette palette = text->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 149, 0));
        text->setPalette(palette);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        return warning;
    };

    m_popupRecorder = new ShortcutRecorder(m_settings, ShortcutRecorder::Binding::popupShortcut, shortcuts);
    shortcutRows->addRow(QStringLiteral("Open Tovra"), m_popupRecorder);
    // Each warning row sits directly under its recorder and spans both columns.
    m_popupWarning = makeWarning(m_popupWarningText);
    shortcutRows->addRow(m_popupWarning);
    m_quickNoteRecorder = new ShortcutRecorder(m_settings, ShortcutRecorder::Binding::quickNoteShortcut, shortcuts);
    shortcutRows->addRow(QStringLiteral("New note"), m_quickNoteRecorder);
    m_quickNoteWarning = makeWarning(m_quickNoteWarningText);
    shortcutRows->addRow(m_quickNoteWarning);
    auto* restore = new QPushButton(QStringLiteral("Restore Defaults"), shortcuts);
    restore->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    shortcutRows->addRow(restore);
    root->addWidget(shortcuts);

    root->addSpacing(8);
    root->addWidget(sectionHeader(QStringLiteral("General"), this));
    QFrame* general = sectionBox(this);
    auto* generalRows = new QVBoxLayout(general);
    m_launchAtLogin = new ToggleSwitch(QStringLiteral("Open at login"), general);
    m_launchAtLogin->setChecked(launchAtLogin); // before connecting: the initial value is not a change
    generalRows->addWidget(m_launchAtLogin);
    root->addWidget(general);
    root->addStretch(1);

    // Goes through the setters, so the defaults are saved and the keys re-registered even when
    // already in place. Signals fire only for the shortcuts that actually changed.
    connect(restore, &QPushButton::clicked, this, [this] {
        m_settings.setPopupShortcut(Shortcut::popupDefault());
        m_settings.setQuickNoteShortcut(Shortcut::quickNoteDefault());
    });
    connect(m_launchAtLogin, &ToggleSwitch::toggled, this, &SettingsView::launchAtLoginChanged);
    // Any shortcut or availability change rewrites both warnings. The direct call after the
    // connections sets the first state, because no signal fires during construction.
    for (auto signal : {&AppSettings::popupShortcutChanged, &AppSettings::quickNoteShortcutChanged,
                        &AppSettings::popupAvailableChanged, &AppSettings::quickNoteAvailableChanged})
        connect(&m_settings, signal, this, &SettingsView::refreshWarnings);
    refreshWarnings();
}

bool SettingsView::launchAtLogin() const
{
    return m_launchAtLogin->isChecked();
}

QString SettingsView::unavailableText(const QString& label)
{
    return label + QStringLiteral(" is used by another app or by your other Tovra shortcut.");
}

// The texts are set even while hidden, so they are current once shown. adjustSize lets the
// fixed-size panel grow or shrink by one warning row.
void SettingsView::refreshWarnings()
{
    m_popupWarningText->setText(unavailableText(m_settings.popupShortcut().label));
    m_popupWarning->setVisible(!m_settings.popupAvailable());
    m_quickNoteWarningText->setText(unavailableText(m_settings.quickNoteShortcut().label));
    m_quickNoteWarning->setVisible(!m_settings.quickNoteAvailable());
    adjustSize();
}

void SettingsView::setLaunchAtLogin(bool on)
{
    // setChecked signals only a real change, which runs launchAtLoginChanged.
    m_launchAtLogin->setChecked(on);
}

// Example: switching on when the folder cannot be created logs the error, isEnabled reads false,
// and the toggle flips back. That flip emits toggled(false) and runs this again, which removes
// nothing, reads false again, and stops because nothing changes.
void SettingsView::launchAtLoginChanged(bool on)
{
    LoginItem::setEnabled(on);
    // Show what the system will really do; a refused change flips the toggle back.
    setLaunchAtLogin(LoginItem::isEnabled());
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The state is reread on every show, since the file on disk may differ from the toggle. A
    // differing value goes through launchAtLoginChanged, which writes or removes the entry to
    // match.
    setLaunchAtLogin(LoginItem::isEnabled());
}
