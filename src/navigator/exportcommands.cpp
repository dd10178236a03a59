// TForm1's commands that put more than the page on show on paper or into a
// file: a chapter printed as one job, a chapter or the whole course exported
// as one PDF. The print command for the page on show stays as it is.
#include "mainwindow.h"

#include "courseexport.h"
#include "enginepages.h"
#include "error.h"
#include "errorreport.h"
#include "exportplan.h"
#include "exportprogress.h"
#include "handler.h"
#include "outlinetreeview.h"
#include "printjob.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace tavenor {

namespace {

// A file name made of the title's letters and digits, for the save dialog to suggest.
QString suggestedFileName(const QString &title)
{
    // Each run of other characters becomes one hyphen, with none at either end: "1. Ohm's law!"
    // gives "1-Ohm-s-law.pdf". A title without letters or digits gives "curso.pdf".
    QString name;
    for (const QChar c : title.left(60)) {
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.isEmpty() && !name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return (name.isEmpty() ? QStringLiteral("curso") : name) + QStringLiteral(".pdf");
}

QString notesText(const QStringList &notes)
{
    // Keeps the message box to a readable height: of 23 notes, 20 are listed and the last line
    // says that 3 more follow.
    constexpr qsizetype MaxListed = 20;
    QString text = notes.mid(0, MaxListed).join(QLatin1Char('\n'));
    if (notes.size() > MaxListed)
        text += QStringLiteral("\n… y %1 más.").arg(notes.size() - MaxListed);
    return text;
}

} // namespace

exporting::CourseExport *TForm1::exportUnderWay() const { return m_export; }

void TForm1::buildExportCommands()
{
    // Makes an action owned by the window and passes its handler through guarded(), so each
    // command is wired up the same way.
    auto command = [this](const char *name, const QString &text, auto run) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, guarded(std::move(run)));
        return action;
    };
    ImprimirCapitulo1 = command("ImprimirCapitulo1", QStringLiteral("Imprimir &capítulo…"),
                                [this] { printChapter(selectedIndex()); });
    ExportarPDF1 = command("ExportarPDF1", QStringLiteral("Exportar como &PDF…"),
                           [this] { chooseAndExport(selectedIndex(), true); });
    // Beside the page's own print command.
    QAction *afterPrint = Archivo1->actions().value(1);
    // value(1) is null when the menu has fewer than two actions, and insertActions() then appends
    // at the end instead of failing.
    Archivo1->insertActions(afterPrint, {ImprimirCapitulo1, ExportarPDF1});

    // The entry's own menu, for the entry under the pointer or, from the
    // keyboard (Menu key, Shift+F10), the current one.
    EntryMenu1 = new QMenu(this);
    EntryMenu1->setObjectName(QStringLiteral("EntryMenu1"));
    EntryMenu1->setAccessibleName(QStringLiteral("Menú de la entrada"));
    // The entry menu has actions of its own because they work on the entry it was opened for,
    // while the window's commands work on the selected one.
    QAction *printEntry = EntryMenu1->addAction(ImprimirCapitulo1->text());
    printEntry->setObjectName(QStringLiteral("ImprimirCapituloEntrada"));
    QAction *exportEntry = EntryMenu1->addAction(ExportarPDF1->text());
    exportEntry->setObjectName(QStringLiteral("ExportarPDFEntrada"));
    // Shared by the three handlers below, which outlive this function: the popup handler writes
    // the number and the two actions read it when triggered.
    auto entry = std::make_shared<int>(-1); // the entry the menu was opened for
    connect(printEntry, &QAction::triggered, this, guarded([this, entry] { printChapter(*entry); }));
    connect(exportEntry, &QAction::triggered, this, guarded([this, entry] { chooseAndExport(*entry, false); }));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this, entry, printEntry, exportEntry](const QPoint &pos) {
        QModelIndex at = m_tree->indexAt(pos);
        // A click on empty space, or a position that hits no row, falls back to the current entry;
        // without one no menu opens.
        if (!at.isValid())
            at = m_tree->currentIndex();
        if (!at.isValid())
            return;
        *entry = m_outline.absoluteIndex(at);
        // Looked up each time the menu opens, since startExport() disables only the window's own
        // two actions.
        const bool busy = m_export != nullptr;
        printEntry->setEnabled(!busy);
        exportEntry->setEnabled(!busy);
        // A scroll area reports this position in its viewport's coordinates, so it must be mapped
        // from the viewport and not from the tree.
        EntryMenu1->popup(m_tree->viewport()->mapToGlobal(pos));
    });
    // Shift+F10 opens it too, as the Menu key does.
    auto *menuKey = new QAction(m_tree);
    menuKey->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    // Limits the shortcut to the time the tree itself has the focus, so other widgets keep their
    // own Shift+F10.
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    m_tree->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        // Sends the centre of the current row as the position, so the handler above finds the same
        // entry as for a click on it.
        const QModelIndex current = m_tree->currentIndex();
        if (current.isValid())
            emit m_tree->customContextMenuRequested(m_tree->visualRect(current).center());
    });
}

// From the window's menu the reader says whether the chapter or the whole
// course is meant; from the entry's menu it is that entry's chapter.
void TForm1::chooseAndExport(int root, bool askWhat)
{
    // Tested before any dialog appears, so the reader doesn't answer questions for nothing.
    // startExport() tests again, because the dialogs run event loops of their own in between.
    if (m_export)
        throw Error(QStringLiteral("Ya se está exportando un documento"));
    // With nothing selected (root -1) there is no chapter to offer, so the question is skipped and
    // the whole course is exported.
    if (askWhat && root >= 0) {
        QMessageBox question(QMessageBox::Question, QStringLiteral("Exportar como PDF"),
                             QStringLiteral("¿Qué desea exportar?"), QMessageBox::NoButton, this);
        const QString chapter = m_outline.entries().shownText(root).left(60);
        QPushButton *chapterButton = question.addButton(QStringLiteral("El capítulo «%1»").arg(chapter), QMessageBox::AcceptRole);
        QPushButton *courseButton = question.addButton(QStringLiteral("Todo el curso"), QMessageBox::AcceptRole);
        question.addButton(QMessageBox::Cancel);
        question.setDefaultButton(chapterButton);
        question.exec();
        // From here on -1 stands for the whole course. Cancelling or closing the box matches
        // neither button and ends the command.
        if (question.clickedButton() == courseButton)
            root = -1;
        else if (question.clickedButton() != chapterButton)
            return;
    }
    // The title only feeds the suggested file name; for the whole course it is the name of the
    // course folder.
    const QString title = root >= 0 ? m_outline.entries().text(root) : QDir(m_parts.courseFolder).dirName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath(); // never the course's own folder
    QString fileName = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar como PDF"),
                                                    QDir(folder).filePath(suggestedFileName(title)),
                                                    QStringLiteral("Documentos PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".pdf");
    exportToPdf(root, fileName);
}

exporting::CourseExport *TForm1::startExport(int root, const QString &fileName, const QString &caption)
{
    if (m_export)
        throw Error(QStringLiteral("Ya se está exportando un documento"));
    // Planning comes before any state changes: if it throws, m_export is untouched and both
    // commands stay enabled.
    exporting::ExportPlan plan = exporting::planExport(m_outline.entries(), PageList, root);
    auto *job = new exporting::CourseExport(std::move(plan), fileName, exporting::enginePages(m_view), this);
    m_export = job;
    ImprimirCapitulo1->setEnabled(false);
    ExportarPDF1->setEnabled(false);
    // Runs however the export ended, so the commands always come back. deleteLater() keeps the job
    // alive while it is still emitting, so the handlers the callers connect after this one can
    // still run.
    connect(job, &exporting::CourseExport::finished, this, [this, job] {
        ImprimirCapitulo1->setEnabled(true);
        ExportarPDF1->setEnabled(true);
        job->deleteLater();
    });
    auto *progress = new exporting::ExportProgress(job, caption, this);
    progress->show();
    // Queued, so the job starts only once control is back in the event loop. By then the caller
    // has connected its own `finished` handler and can't miss an early end.
    QMetaObject::invokeMethod(job, &exporting::CourseExport::start, Qt::QueuedConnection);
    return job;
}

void TForm1::exportToPdf(int root, const QString &fileName)
{
    exporting::CourseExport *job = startExport(root, fileName, QStringLiteral("Exportar como PDF"));
    connect(job, &exporting::CourseExport::finished, this, [this, fileName](const exporting::ExportResult &result) {
        // A failure shows its error, and a finished export speaks up only when pages were left
        // out. Any other outcome closes without a message.
        if (result.status == exporting::ExportResult::Status::Failed) {
            ErrorReport::show(result.error);
        } else if (result.status == exporting::ExportResult::Status::Done && !result.notes.isEmpty()) {
            QMessageBox::information(this, QStringLiteral("Exportar como PDF"),
                                     QStringLiteral("Se guardó %1 sin algunas páginas:\n\n%2")
                                         .arg(QDir::toNativeSeparators(fileName), notesText(result.notes)));
        }
    });
}

// The chapter is exported to a file of its own out of sight and sent as one
// job, titled by the chapter's text.
void TForm1::printChapter(int root)
{
    // -1 would mean the whole course to startExport(), so it has to be refused here.
    if (root < 0)
        throw Error(QStringLiteral("No hay ningún capítulo seleccionado"));
    // Comes before the folder and the export, so that a printer problem shows up before the long
    // work starts.
    PrintJob::requireDefaultPrinter();
    // QTemporaryDir deletes its folder when destroyed. The `finished` handler holds a share, which
    // keeps the PDF on disk until it has been submitted.
    auto folder = std::make_shared<QTemporaryDir>();
    if (!folder->isValid())
        throw Error(QStringLiteral("No se puede crear una carpeta temporal: %1").arg(folder->errorString()));
    const QString fileName = folder->filePath(QStringLiteral("capitulo.pdf"));
    // Copied now, so the print job's title doesn't depend on the outline still being the same when
    // the export ends.
    const QString title = m_outline.entries().text(root);
    exporting::CourseExport *job = startExport(root, fileName, QStringLiteral("Imprimir capítulo"));
    connect(job, &exporting::CourseExport::finished, this, [this, folder, fileName, title](const exporting::ExportResult &result) {
        if (result.status == exporting::ExportResult::Status::Failed) {
            ErrorReport::show(result.error);
            return;
        }
        if (result.status != exporting::ExportResult::Status::Done)
            return;
        // This handler isn't wrapped in guarded() as the menu commands are, so the submission goes
        // through runHandler().
        runHandler([&] { PrintJob::submitPdfFile(fileName, title); });
        if (!result.notes.isEmpty())
            QMessageBox::information(this, QStringLiteral("Imprimir capítulo"),
                                     QStringLiteral("Se imprimió el capítulo sin algunas páginas:\n\n%1").arg(notesText(result.notes)));
    });
}

} // namespace tavenor
