/*
 * Checks that installing a TDialogRecorder makes Dialogs() return it, and that it records messages
 * and questions. Confirm takes its queued answers and then answers true. AskValue is refused and
 * leaves the value unchanged. Once the recorder is destroyed, Dialogs() returns the earlier
 * dialogs again.
 */
#include "support/DialogRecorder.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Dialogs, ARecorderAnswersWhileInstalledAndTheRealOnesReturnAfter) {
  TDialogs* real = &Dialogs();
  {
    test::TDialogRecorder recorder;
    EXPECT_EQ(&Dialogs(), &recorder);
    recorder.answers.push_back(false);
    Dialogs().Message(nullptr, "Saved.", TMessageKind::Information);
    EXPECT_FALSE(Dialogs().Confirm(nullptr, "Drop table T?"));
    EXPECT_TRUE(Dialogs().Confirm(nullptr, "Again?"));
    QString value = "old";
    EXPECT_FALSE(Dialogs().AskValue(nullptr, "Value", "Name:", value));
    EXPECT_EQ(value, "old");
    EXPECT_EQ(recorder.messages, QStringList{"Saved."});
    EXPECT_EQ(recorder.questions, (QStringList{"Drop table T?", "Again?", "Name:"}));
  }
  EXPECT_EQ(&Dialogs(), real);
}

}  // namespace
}  // namespace qm
