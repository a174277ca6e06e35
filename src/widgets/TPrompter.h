#pragma once

#include <QString>

#include <optional>

class QFileDialog;
class QWidget;

// Every message box, question and file chooser of the main window goes through
// this interface, so tests can script the answers.
class TPrompter
{
public:
    enum class Icon
    {
        Error,
        Information,
        Warning,
        Confirmation
    };

    virtual ~TPrompter() = default;

    // A modal message box with one OK button.
    virtual void showMessage(QWidget *parent, Icon icon, const QString &caption,
                             const QString &text) = 0;
    // A modal question with the buttons "Ja" and "Nein"; true only for "Ja".
    // Return gives the default answer: "Nein" for every question whose "Ja"
    // destroys data.
    enum class Answer
    {
        Yes,
        No
    };
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &text,
                          Answer defaultAnswer = Answer::Yes) = 0;
    // Shows the file dialog modally; the chosen file's full path, or nothing when cancelled.
    virtual std::optional<QString> chooseFile(QFileDialog &dialog) = 0;
    // Reports an error that ended a command. True: go on; false: end the program.
    virtual bool reportError(QWidget *parent, const QString &message) = 0;
    // A modal line of text with "OK" and "Abbrechen", starting with `text`; what
    // was typed, or nothing when cancelled. A secret is shown as dots.
    enum class Echo
    {
        Normal,
        Secret
    };
    virtual std::optional<QString> askText(QWidget *parent, const QString &caption,
                                           const QString &label, const QString &text,
                                           Echo echo = Echo::Normal) = 0;
};

// The real dialogs.
class TWidgetPrompter : public TPrompter
{
public:
    void showMessage(QWidget *parent, Icon icon, const QString &caption,
                     const QString &text) override;
    bool askYesNo(QWidget *parent, const QString &caption, const QString &text,
                  Answer defaultAnswer = Answer::Yes) override;
    std::optional<QString> chooseFile(QFileDialog &dialog) override;
    bool reportError(QWidget *parent, const QString &message) override;
    std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &label,
                                   const QString &text, Echo echo = Echo::Normal) override;
};
