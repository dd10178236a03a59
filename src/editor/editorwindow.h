#pragma once

#include "textattributes.h"

#include <QFileDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QTextDocument;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace tavenor {

class FontDialog;

// The notes editor: a small rich-text notepad. The caption is the document's
// name; Save writes to the file it names (relative names are taken in the
// folder of the file last chosen in the editor's dialogs, at first the folder
// given to the constructor). The window destroys itself once closed.
class TForm3 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(const QString &startFolder, QWidget *parent = nullptr);
    ~TForm3() override;

    // Shows the window modally and returns once it has closed. The window is
    // deleted afterwards (do not use the pointer again).
    void showModal();

    // The answer to "¿Desea salvar los cambios?": None when the box was
    // closed without a button, Stay for the third button of the question
    // asked before closing ("Cancelar": go on editing).
    enum class Answer { Yes, No, None, Stay };

    // The window's dialogs. Each defaults to the real dialog; tests replace
    // them. An empty file name means the dialog was cancelled.
    std::function<Answer()> askSaveChanges;
    // The same question before the window closes with unsaved text, with a
    // third button that keeps the window open.
    std::function<Answer()> askSaveBeforeClosing;
    std::function<QString(const QString &folder)> getOpenFileName;
    std::function<QString(const QString &folder, const QString &proposed)> getSaveFileName;
    std::function<bool(TextAttributes &attributes)> getFont;
    // Prints a finished document as one job titled `title`; by default on
    // the default printer, failing when there is none.
    std::function<void(const QTextDocument &document, const QString &title)> printDocument;

    // Open refuses larger files: the text control needs seconds for every
    // layout of a document this size already.
    static constexpr qint64 MaxDocumentBytes = 32 * 1024 * 1024;

    // The folder relative document names and the file dialogs start from.
    QString lastFolder() const { return m_lastFolder; }

    QTextEdit *richEdit() const { return RichEdit1; }
    const QList<QIcon> &images() const { return ImageList1; }

    // Commands. Only the alignment command looks at the object that invoked it.
    void Action1Execute();  // New
    void Action2Execute();  // Open
    void Action3Execute();  // Save
    void Action4Execute();  // Save As
    void Action5Execute();  // Print
    void Action6Execute();  // Close
    void Action8Execute();  // Undo
    void Action9Execute();  // Delete
    void Action10Execute(); // Select all
    void Action11Execute(); // Font
    void Action12Execute(QObject *sender); // Alignment
    void Action15Execute(); // Bold
    void Action16Execute(); // Italic
    void Action17Execute(); // Underline
    void FormShow();
    void RichEdit1SelectionChange();

    // The selection attributes: of the first selected character, or of the
    // insertion point when nothing is selected.
    TextAttributes selectionAttributes() const;
    // The attributes of text that has none of its own.
    TextAttributes defaultAttributes() const;
    // 0 left, 1 right, 2 centre (3 for justified text) of the paragraph
    // where the selection starts.
    int paragraphAlignment() const;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildActions();
    void buildMenus();
    void buildToolBars();
    void buildDialogs();
    // OpenDialog1 or SaveDialog1, made afresh for each command.
    std::unique_ptr<QFileDialog> makeFileDialog(QFileDialog::AcceptMode mode);
    void bindRichEdit();

    QToolButton *imageButton(QToolBar *bar, const char *name, int image, const char *hint);
    void connectMenuItem(QAction *item, std::function<void()> handler);
    void bindToAction(QToolButton *button, QAction *action);
    void bindToAction(QAction *item, QAction *action);
    QAction *makeAction(const char *name, const QKeySequence &shortcut,
                        std::function<void()> handler);

    void FormClose();
    // Whether the window may close now: at once without unsaved changes,
    // else as the reader answers (saving first on Yes).
    bool mayClose();
    void UpdateFormatControls();
    bool hasSelection() const;
    void setCurrentAttributes(const TextAttributes &attributes);
    void toggleStyle(QAction *item, int bit);
    void setParagraphAlignment(int alignment);
    QString documentPath() const;
    const QTextDocument &outputDocument(std::unique_ptr<QTextDocument> &copy) const;
    QString chosenPath(const QString &name) const;
    void deleteSelection();
    void loadFile(const QString &path);
    QAction *enabledShortcutAction(const QKeyEvent *event) const;
    void clearStaleHover();

    QString m_lastFolder;
    QColor m_automaticColor; // the text colour before any format command

    QMainWindow *ControlBar1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolBar *ToolBar6 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QToolBar *ToolBar3 = nullptr;
    QTextEdit *RichEdit1 = nullptr;

    QMenu *MainMenu1 = nullptr;
    QMenu *Archivo1 = nullptr;
    QMenu *Editar1 = nullptr;
    QMenu *Formato1 = nullptr;
    QMenu *Alinear1 = nullptr;
    QAction *Left1 = nullptr;
    QAction *Right1 = nullptr;
    QAction *center1 = nullptr;
    QAction *Negrita1 = nullptr;
    QAction *Cursiva1 = nullptr;
    QAction *Subrayado1 = nullptr;

    QToolButton *ToolButton23 = nullptr;
    QToolButton *ToolButton24 = nullptr;
    QToolButton *ToolButton25 = nullptr;
    QToolButton *ToolButton27 = nullptr;
    QToolButton *ToolButton28 = nullptr;
    QToolButton *ToolButton29 = nullptr;

    QObject *ActionList1 = nullptr;
    QAction *Action8 = nullptr;
    QAction *Action9 = nullptr;
    QAction *Action10 = nullptr;
    QAction *EditCopy1 = nullptr;
    QAction *EditCut1 = nullptr;
    QAction *EditPaste1 = nullptr;
    QList<QAction *> m_shortcutActions;

    FontDialog *FontDialog1 = nullptr;
    QList<QIcon> ImageList1;
};

} // namespace tavenor
