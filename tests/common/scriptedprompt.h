#ifndef VELLUMO_TESTS_COMMON_SCRIPTEDPROMPT_H
#define VELLUMO_TESTS_COMMON_SCRIPTEDPROMPT_H

#include "ui/views/prompt.h"

#include <QList>

// Answers the program's modal questions while it lives, with the answers queued in order, and keeps every
// question asked. A question with no answer left is cancelled (and kept, so the test sees it).
//
//     ScriptedPrompt prompt;
//     prompt.answer(Prompt::Answer::pressed(QMessageBox::Yes));
//     codeUnderTest();
//     QCOMPARE(prompt.questions().size(), 1);
class ScriptedPrompt {
public:
    ScriptedPrompt();

    void answer(const Prompt::Answer& answer);
    const QList<Prompt::Question>& questions() const;
    int unanswered() const;

private:
    QList<Prompt::Answer> m_answers;
    QList<Prompt::Question> m_questions;
    int m_unanswered = 0;
    Prompt::Override m_override;
};

#endif // VELLUMO_TESTS_COMMON_SCRIPTEDPROMPT_H
