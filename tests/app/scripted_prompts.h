#pragma once
// Prompts for tests: answers from a script, records every question, and can let time run (and
// the module act) while a box is "open".

#include <QPrinter>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "app/prompts.h"

namespace krd5::app::testing {

class ScriptedPrompts : public Prompts {
  public:
    struct Asked {
        enum class Type { Message, Input, OpenFile, SaveFile, Print } type = Type::Message;
        QString text;   // message text or input prompt
        QString title;  // input title
        DialogKind kind = DialogKind::Custom;
        DialogButtons buttons = 0;
    };

    // Answers of message boxes in order; when empty, OK (or Yes) is pressed.
    std::deque<DialogButton> messageAnswers;
    // Answers of input boxes in order (nullopt = Cancel); when empty, Cancel.
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<QString> fileAnswers;
    std::vector<QString> fileFolders;  // the folder each file dialog started in
    // Answers of print dialogs in order (nullopt = Cancel); when empty, Cancel.
    struct PrintAnswer {
        int copies = 1;
        QString outputFile;  // empty: the printer
    };
    std::deque<std::optional<PrintAnswer>> printAnswers;
    // Runs while a box is open, before it is answered (events may arrive meanwhile).
    std::function<void(const Asked&)> whileOpen;
    std::vector<Asked> asked;
    int openNow = 0;
    int mostOpenAtOnce = 0;

    DialogButton Message(const QString& text, DialogKind kind, DialogButtons buttons) override {
        Asked a{Asked::Type::Message, text, {}, kind, buttons};
        Open(a);
        DialogButton answer = (buttons & kButtonYes) ? kButtonYes : kButtonOk;
        if (!messageAnswers.empty()) {
            answer = messageAnswers.front();
            messageAnswers.pop_front();
        }
        --openNow;
        return answer;
    }
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString&,
                                     bool) override {
        Asked a{Asked::Type::Input, prompt, title, DialogKind::Custom, 0};
        Open(a);
        std::optional<QString> answer;
        if (!inputAnswers.empty()) {
            answer = inputAnswers.front();
            inputAnswers.pop_front();
        }
        --openNow;
        return answer;
    }
    QString OpenFileName(const QString& title, const QString& folder, const QString&) override {
        fileFolders.push_back(folder);
        return File(Asked::Type::OpenFile, title);
    }
    QString SaveFileName(const QString& title, const QString& folder, const QString&,
                         const QString&) override {
        fileFolders.push_back(folder);
        return File(Asked::Type::SaveFile, title);
    }

    bool PrintDialog(QPrinter& printer) override {
        Asked a{Asked::Type::Print, printer.docName(), {}, DialogKind::Custom, 0};
        Open(a);
        std::optional<PrintAnswer> answer;
        if (!printAnswers.empty()) {
            answer = printAnswers.front();
            printAnswers.pop_front();
        }
        --openNow;
        if (!answer) return false;
        printer.setCopyCount(answer->copies);
        if (!answer->outputFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(answer->outputFile);
        }
        return true;
    }

    std::vector<QString> Messages() const {
        std::vector<QString> out;
        for (const Asked& a : asked)
            if (a.type == Asked::Type::Message) out.push_back(a.text);
        return out;
    }
    int Count(Asked::Type type) const {
        int n = 0;
        for (const Asked& a : asked) n += a.type == type;
        return n;
    }

  private:
    void Open(const Asked& a) {
        asked.push_back(a);
        ++openNow;
        mostOpenAtOnce = std::max(mostOpenAtOnce, openNow);
        if (whileOpen) whileOpen(a);
    }
    QString File(Asked::Type type, const QString& title) {
        Asked a{type, title, {}, DialogKind::Custom, 0};
        Open(a);
        QString answer;
        if (!fileAnswers.empty()) {
            answer = fileAnswers.front();
            fileAnswers.pop_front();
        }
        --openNow;
        return answer;
    }
};

}  // namespace krd5::app::testing
