#pragma once
// The shape every settings dialog shares: a host, the close rules, the write
// listener, conversion errors through the general error box; and the small
// controls they are built from.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/forms/form_types.h"
#include "core/session/listeners.h"
#include "gui/common/spin_field.h"
#include "gui/common/text.h"
#include "gui/dialogs/dialog_host.h"

class QHBoxLayout;

namespace mvr::gui {

class SettingsDialog : public QDialog, public session::DialogListener {
    Q_OBJECT
public:
    SettingsDialog(DialogHost& host, DialogId id, QWidget* parent);
    ~SettingsDialog() override;
    SettingsDialog(const SettingsDialog&) = delete;
    SettingsDialog& operator=(const SettingsDialog&) = delete;

    // The dialog owns an adapter it was given (the engine's host).
    void adoptHost(std::unique_ptr<DialogHost> host) { ownedHost_ = std::move(host); }
    DialogId dialogId() const { return id_; }

    void done(int result) override;

protected:
    DialogHost& host() { return host_; }
    const DialogHost& host() const { return host_; }
    // "나가기 " / "닫기": the exit rules, then close.
    void exitClicked();
    void showConversionError(const forms::ConversionError& error);
    // The caption an error names beside the control's name ("GATEWAY (edtGW1)").
    void captionField(const QString& field, const QString& caption);
    QString errorText(const forms::ConversionError& error) const;
    // A batch or block for the engine; nothing for an empty one.
    bool sendBatch(const forms::Batch& batch, bool capacityChanged = false);
    void sendBlock(const forms::Frame& frame);

private:
    DialogHost& host_;
    std::unique_ptr<DialogHost> ownedHost_;
    DialogId id_;
    QHash<QString, QString> captions_;
    bool exitPressed_ = false;
    bool closed_ = false;
};

QCheckBox* makeCheck(const QString& name, const QString& caption, QWidget* parent);
// Items with the value each stands for kept beside it (Qt::UserRole).
QComboBox* makeList(const QString& name, const QStringList& items, const QVariantList& values,
                    QWidget* parent);
QPushButton* makeButton(const QString& name, const QString& caption, QWidget* parent);
QLineEdit* makeEdit(const QString& name, int maxLength, QWidget* parent, int width = 0);

// The buttons at the foot of a dialog, right-aligned, each at least this wide.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons, int minimumWidth = 90);

}  // namespace mvr::gui
