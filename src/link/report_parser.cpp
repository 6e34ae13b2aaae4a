// The response parser: one answer report becomes one typed answer (ParseAnswer, a pure
// function of the report), TKRD2 fires it as the code's event, then the read-all steps.

#include "link/command_codes.h"
#include "link/tkrd2.h"

namespace krd5 {

void TKRD2::ParseResponse(const tduomenys& report) {
    std::optional<Answer> answer = ParseAnswer(report);
    if (!answer) return;
    if (!AnswerBound(answer->code)) return;  // no event and no step

    if (answer->code == cmd::kReadConnectionString1) firstAnswerTimer_.Stop();
    if (OnAnswer) OnAnswer(*this, *answer);
    FireAnswer(*answer);

    switch (answer->step) {
        case AnswerStep::None:
            break;
        case AnswerStep::Code:
            StepReadAll(answer->code, 0, 0);
            break;
        case AnswerStep::CodeIndex:
        case AnswerStep::CodeIndexSub:
            StepReadAll(answer->code, answer->stepIndex, answer->stepSub);
            break;
    }
}

}  // namespace krd5
