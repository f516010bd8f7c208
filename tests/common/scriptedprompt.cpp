/*
 * Installs an override that records each question and hands out the queued answers, oldest first.
 */
#include "tests/common/scriptedprompt.h"

// The lambda uses this object's lists; m_override is declared last, so it is destroyed before
// them.
ScriptedPrompt::ScriptedPrompt()
    : m_override([this](const Prompt::Question& question) {
        m_questions.append(question);
        if (m_answers.isEmpty()) {
            ++m_unanswered;
            return Prompt::Answer::cancelled();
        }
        return m_answers.takeFirst();
    })
{
}

void ScriptedPrompt::answer(const Prompt::Answer& answer) { m_answers.append(answer); }

const QList<Prompt::Question>& ScriptedPrompt::questions() const { return m_questions; }

int ScriptedPrompt::unanswered() const { return m_unanswered; }
