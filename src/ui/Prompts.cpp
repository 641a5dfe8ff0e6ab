#include "ui/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString chooseExistingFile(QWidget* parent, const FileRequest& request)
{
    QFileDialog dialog(parent, request.title, request.folder,
        QStringLiteral("%1 (%1)").arg(request.fileName));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void showWarning(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Quellmark"), text, QMessageBox::Ok);
}

} // namespace

Prompts Prompts::standard()
{
    return {chooseExistingFile, showWarning};
}
