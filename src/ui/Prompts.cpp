/*
 * Fills the two slots of Prompts with Qt's own dialogs. Caller text arrives as UTF-8 views and
 * becomes QString on the way in, and both functions block in a modal loop until the user answers.
 */
#include "ui/Prompts.h"

#include "window/Layout.h"

#include <QFileDialog>
#include <QMessageBox>

namespace ui {
namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString chooseExistingFile(QWidget* parent, const window::FileRequest& request)
{
    QFileDialog dialog(parent, qText(request.title), qText(request.folder),
        QStringLiteral("%1 (%1)").arg(qText(request.fileName)));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty string for an empty list, where plain indexing would be out of
    // range.
    return dialog.selectedFiles().value(0);
}

void showWarning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, qText(window::kCaption), text, QMessageBox::Ok);
}

} // namespace

Prompts Prompts::standard()
{
    return {chooseExistingFile, showWarning};
}

} // namespace ui
