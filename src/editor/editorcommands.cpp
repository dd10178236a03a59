// The editor's commands and its format state.
#include "editorwindow.h"

#include "documentcopy.h"
#include "documentfile.h"
#include "error.h"
#include "handler.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QSet>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavenor {

namespace {

// A copy of `document` in which every run of text carries the attributes it
// shows, including those it takes from the editor's defaults; what is written
// or printed then looks the same anywhere.
std::unique_ptr<QTextDocument> withDefaultsMadeExplicit(const QTextDocument &document,
                                                        const QColor &defaultColor)
{
    std::unique_ptr<QTextDocument> copy = copyDocument(document);
    const QFont defaultFont = copy->defaultFont();
    struct Run {
        int position, length;
        QTextCharFormat format;
    };
    std::vector<Run> runs;
    for (QTextBlock block = copy->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            format.merge(
                TextAttributes::effective(format, defaultFont, defaultColor).charFormat());
            runs.push_back({fragment.position(), fragment.length(), format});
        }
    }
    // One edit block: the change signals go out once, not after every run.
    QTextCursor cursor(copy.get());
    cursor.beginEditBlock();
    for (const Run &run : runs) {
        cursor.setPosition(run.position);
        cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    cursor.endEditBlock();
    return copy;
}

// The metric-similar installed face for a font the system lacks, chosen by
// its family class; nothing for an installed one. The installed families are
// read once: asking the font system about each name costs a search.
QString installedFallback(const QString &name, int styleHint)
{
    static const QSet<QString> installed = [] {
        QSet<QString> names;
        for (const QString &family : QFontDatabase::families())
            names.insert(family.toCaseFolded());
        return names;
    }();
    if (installed.contains(name.toCaseFolded()) || QFont::substitute(name) != name)
        return {};
    switch (styleHint) {
    case QFont::Serif: return QStringLiteral("Liberation Serif");
    case QFont::TypeWriter: return QStringLiteral("Liberation Mono");
    default: return QStringLiteral("Liberation Sans");
    }
}

} // namespace

// --- File commands ---------------------------------------------------------

void TForm3::Action1Execute()
{
    if (askSaveChanges() == Answer::Yes)
        Action3Execute();
    Action10Execute();
    deleteSelection();
    // The reader has just been asked about saving: an emptied document has
    // nothing left to lose on closing.
    RichEdit1->document()->setModified(false);
}

void TForm3::Action2Execute()
{
    const QString chosen = getOpenFileName(m_lastFolder);
    if (chosen.isEmpty())
        return;
    const QString path = chosenPath(chosen);
    m_lastFolder = QFileInfo(path).absolutePath();
    loadFile(path);
    setWindowTitle(path);
}

void TForm3::Action3Execute()
{
    const QString path = documentPath();
    std::unique_ptr<QTextDocument> copy;
    writeDocumentFile(path, rtf::write(outputDocument(copy)));
    RichEdit1->document()->setModified(false);
}

void TForm3::Action4Execute()
{
    const QString chosen = getSaveFileName(m_lastFolder, windowTitle());
    if (chosen.isEmpty())
        return;
    const QString path = chosenPath(chosen);
    m_lastFolder = QFileInfo(path).absolutePath();
    setWindowTitle(path);
    Action3Execute();
}

void TForm3::Action5Execute()
{
    std::unique_ptr<QTextDocument> copy;
    printDocument(outputDocument(copy), windowTitle());
}

void TForm3::Action6Execute()
{
    close();
}

bool TForm3::mayClose()
{
    if (!RichEdit1->document()->isModified())
        return true;
    switch (askSaveBeforeClosing()) {
    case Answer::Yes: {
        bool saved = false;
        runHandler([this, &saved] {
            Action3Execute();
            saved = true;
        });
        return saved; // a failed save keeps the window and its text
    }
    case Answer::No:
        return true;
    case Answer::None:
    case Answer::Stay:
        break;
    }
    return false;
}

const QTextDocument &TForm3::outputDocument(std::unique_ptr<QTextDocument> &copy) const
{
    // Text without attributes of its own takes family and size from the
    // document's default font wherever it goes; the default styles and colour
    // set by the format commands have to be written into the text itself.
    const TextAttributes defaults = defaultAttributes();
    if (defaults.style == 0 && !defaults.fixedPitch && defaults.color == m_automaticColor)
        return *RichEdit1->document();
    copy = withDefaultsMadeExplicit(*RichEdit1->document(), defaults.color);
    return *copy;
}

QString TForm3::chosenPath(const QString &name) const
{
    return QDir::cleanPath(QDir(m_lastFolder).absoluteFilePath(name));
}

QString TForm3::documentPath() const
{
    return chosenPath(windowTitle());
}

void TForm3::loadFile(const QString &path)
{
    // Only a regular file is read: a named pipe would block until someone
    // writes to it, a device such as /dev/zero never ends. Opened without
    // blocking and checked on the open descriptor, so nothing can be swapped
    // in between the check and the read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        throw Error(QStringLiteral("Cannot open file %1").arg(path));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("Cannot open file %1").arg(path));
    }
    if (info.st_size > MaxDocumentBytes)
        throw Error(QStringLiteral("El documento es demasiado grande (%1)").arg(path));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Failed to Load Stream"));
    file.close();

    // Read into a new document so that a failure leaves the text as it was.
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(RichEdit1->document()->defaultFont());
    rtf::load(bytes, *document, installedFallback);
    document->clearUndoRedoStacks();
    document->setModified(false);

    // The rich edit deletes the document it made itself; ours we delete.
    QPointer<QTextDocument> old = RichEdit1->document();
    document->setParent(RichEdit1);
    RichEdit1->setDocument(document.release());
    if (old && old->parent() == RichEdit1)
        delete old;
    RichEdit1->moveCursor(QTextCursor::Start);
    RichEdit1SelectionChange();
}

// --- Edit commands ---------------------------------------------------------

void TForm3::Action8Execute()
{
    RichEdit1->undo();
}

void TForm3::Action9Execute()
{
    deleteSelection();
}

void TForm3::Action10Execute()
{
    RichEdit1->selectAll();
}

void TForm3::deleteSelection()
{
    QTextCursor cursor = RichEdit1->textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.removeSelectedText();
    RichEdit1->setTextCursor(cursor);
}

// --- Format commands -------------------------------------------------------

bool TForm3::hasSelection() const
{
    return RichEdit1->textCursor().hasSelection();
}

TextAttributes TForm3::selectionAttributes() const
{
    const QTextCursor cursor = RichEdit1->textCursor();
    QTextCharFormat format;
    if (cursor.hasSelection()) {
        QTextCursor first(RichEdit1->document());
        first.setPosition(cursor.selectionStart() + 1);
        format = first.charFormat();
    } else {
        format = RichEdit1->currentCharFormat();
    }
    const TextAttributes defaults = defaultAttributes();
    return TextAttributes::effective(format, RichEdit1->document()->defaultFont(), defaults.color);
}

TextAttributes TForm3::defaultAttributes() const
{
    return TextAttributes::fromFont(RichEdit1->document()->defaultFont(),
                                    RichEdit1->palette().color(QPalette::Active, QPalette::Text));
}

void TForm3::setCurrentAttributes(const TextAttributes &attributes)
{
    if (!hasSelection()) {
        // The defaults change text that has no attributes of its own; the
        // insertion point takes them too, so what is typed next has them.
        RichEdit1->document()->setDefaultFont(attributes.font());
        QPalette p = RichEdit1->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            p.setColor(group, QPalette::Text, attributes.color);
        RichEdit1->setPalette(p);
    }
    RichEdit1->mergeCurrentCharFormat(attributes.charFormat());
}

void TForm3::Action11Execute()
{
    TextAttributes attributes = selectionAttributes();
    const bool confirmed = getFont(attributes);
    if (confirmed)
        setCurrentAttributes(attributes);
    RichEdit1->setFocus();
    RichEdit1SelectionChange();
}

void TForm3::toggleStyle(QAction *item, int bit)
{
    const TextAttributes current = hasSelection() ? selectionAttributes() : defaultAttributes();
    const int style = item->isChecked() ? current.style & ~bit : current.style | bit;
    // Only this bit is written: the other styles of the text stay as they are.
    if (!hasSelection()) {
        TextAttributes defaults = defaultAttributes();
        defaults.style = (defaults.style & ~bit) | (style & bit);
        RichEdit1->document()->setDefaultFont(defaults.font());
    }
    RichEdit1->mergeCurrentCharFormat(TextAttributes::styleFormat(style, bit));
    RichEdit1SelectionChange();
}

void TForm3::Action15Execute()
{
    toggleStyle(Negrita1, TextAttributes::Bold);
}

void TForm3::Action16Execute()
{
    toggleStyle(Cursiva1, TextAttributes::Italic);
}

void TForm3::Action17Execute()
{
    toggleStyle(Subrayado1, TextAttributes::Underline);
}

int TForm3::paragraphAlignment() const
{
    const QTextBlock block =
        RichEdit1->document()->findBlock(RichEdit1->textCursor().selectionStart());
    const Qt::Alignment a = block.blockFormat().alignment();
    if (a & Qt::AlignJustify)
        return 3;
    if (a & Qt::AlignHCenter)
        return 2;
    if (a & Qt::AlignRight)
        return 1;
    return 0;
}

void TForm3::setParagraphAlignment(int alignment)
{
    switch (alignment) {
    case 1: RichEdit1->setAlignment(Qt::AlignRight); break;
    case 2: RichEdit1->setAlignment(Qt::AlignHCenter); break;
    default: RichEdit1->setAlignment(Qt::AlignLeft); break;
    }
}

void TForm3::Action12Execute(QObject *sender)
{
    Left1->setChecked(false);
    Right1->setChecked(false);
    center1->setChecked(false);
    auto *item = qobject_cast<QAction *>(sender);
    if (item && qobject_cast<QMenu *>(item->parent())) {
        item->setChecked(true);
        if (Left1->isChecked())
            setParagraphAlignment(0);
        else if (Right1->isChecked())
            setParagraphAlignment(1);
        else if (center1->isChecked())
            setParagraphAlignment(2);
    } else if (auto *button = qobject_cast<QToolButton *>(sender)) {
        setParagraphAlignment(button->property("Tag").toInt());
        const int alignment = paragraphAlignment();
        Left1->setChecked(alignment == 0);
        Right1->setChecked(alignment == 1);
        center1->setChecked(alignment == 2);
    }
    UpdateFormatControls();
}

// --- Format state ----------------------------------------------------------

void TForm3::RichEdit1SelectionChange()
{
    UpdateFormatControls();
}

void TForm3::UpdateFormatControls()
{
    const int alignment = paragraphAlignment();
    Left1->setChecked(alignment == 0);
    Right1->setChecked(alignment == 1);
    center1->setChecked(alignment == 2);

    const int style = selectionAttributes().style;
    Negrita1->setChecked(style & TextAttributes::Bold);
    Cursiva1->setChecked(style & TextAttributes::Italic);
    Subrayado1->setChecked(style & TextAttributes::Underline);

    ToolButton23->setDown(Right1->isChecked());
    ToolButton24->setDown(Left1->isChecked());
    ToolButton25->setDown(center1->isChecked());
    ToolButton27->setDown(Negrita1->isChecked());
    ToolButton28->setDown(Cursiva1->isChecked());
    ToolButton29->setDown(Subrayado1->isChecked());
}

} // namespace tavenor
