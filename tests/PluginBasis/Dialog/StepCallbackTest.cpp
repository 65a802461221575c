/*
 * Checks callbacks that bind a member function to a reference-counted object without keeping that
 * object alive: steps without an argument, held in a GuiButtonCallbackPtr, and status handlers
 * that take a number. Mode records the calls it gets, so a test sees which member ran. Dropping
 * the HeapObjectPtr ends the object, after which invoke must do nothing and target must be null.
 * Two cases are harder: the last reference goes during a call, and callbacks fire from the
 * object's own destructor.
 */
#include "Dialog/GuiButtonCallbackPtr.h"
#include "Dialog/TemplateGuiButtonCallback.h"
#include "Dialog/TemplateStatusCallback.h"

#include "Common/Objects/HeapObjectPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ZeroradaRudazazUdozar;
using SecurityApi::HeapObjectPtr;
using SecurityApi::makeHeapObject;

namespace {

class Mode : public SecurityApi::HeapObject {
public:
    void next() { ++nextCalls; }
    void back() { ++backCalls; }
    void status(int32_t value) { statuses.push_back(value); }
    // Drops the last outside reference while the step runs.
    void endRun()
    {
        holder->release();
        // Still alive: the step keeps its own reference during the call.
        *countAfterRelease = getReferenceCount();
    }

    int nextCalls = 0;
    int backCalls = 0;
    std::vector<int32_t> statuses;
    // This and the next pointer lead to variables of the test and are not owned here; endRun
    // dereferences them untested, so they must be set before it runs.
    HeapObjectPtr<Mode>* holder = nullptr;
    int32_t* countAfterRelease = nullptr;
};

class OtherMode : public SecurityApi::HeapObject {
public:
    void next() {}
};

TEST(StepCallback, RunsTheBoundMemberFunction)
{
    auto mode = makeHeapObject<Mode>();
    GuiButtonCallbackPtr step = TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::next);
    step.invoke();
    step->invoke();
    EXPECT_EQ(mode->nextCalls, 2);
    EXPECT_EQ(mode->backCalls, 0);
    EXPECT_EQ(step->target(), mode.get());
    EXPECT_EQ(step->targetType(), typeid(Mode));
}

TEST(StepCallback, DoesNothingOnceTheModeIsGone)
{
    auto mode = makeHeapObject<Mode>();
    GuiButtonCallbackPtr step = TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::next);
    GuiButtonCallbackPtr copy = step;
    mode = nullptr;
    step.invoke();
    copy.invoke();
    EXPECT_EQ(step->target(), nullptr);
    EXPECT_FALSE(step.equals(copy)); // equal only while the object lives
}

TEST(StepCallback, KeepsTheModeAliveWhileItRuns)
{
    auto mode = makeHeapObject<Mode>();
    Mode* raw = mode.get();
    int32_t countAfterRelease = 0;
    mode->holder = &mode;
    mode->countAfterRelease = &countAfterRelease;
    GuiButtonCallbackPtr step = TemplateGuiButtonCallback<Mode>::create(raw, &Mode::endRun);
    // invoke adds a reference to the one in mode, endRun releases mode and reads 1, and the end of
    // the step drops the last one and destroys the object.
    step.invoke();
    EXPECT_EQ(countAfterRelease, 1);
    EXPECT_TRUE(mode.isNull());
    EXPECT_EQ(step->target(), nullptr);
}

TEST(StepCallback, EqualityIsSameObjectSameMemberFunctionSameClass)
{
    auto mode = makeHeapObject<Mode>();
    auto other = makeHeapObject<Mode>();
    auto otherClass = makeHeapObject<OtherMode>();
    const GuiButtonCallbackPtr next =
        TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::next);

    struct Case {
        const char* what;
        GuiButtonCallbackPtr step;
        bool equal;
    };
    std::vector<Case> cases;
    cases.push_back({"made separately",
                     TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::next), true});
    cases.push_back({"a clone", next, true});
    cases.push_back(
        {"other member", TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::back), false});
    cases.push_back(
        {"other object", TemplateGuiButtonCallback<Mode>::create(other.get(), &Mode::next), false});
    cases.push_back(
        {"other class",
         TemplateGuiButtonCallback<OtherMode>::create(otherClass.get(), &OtherMode::next), false});
    cases.push_back({"empty holder", GuiButtonCallbackPtr(), false});
    for (const Case& c : cases) {
        EXPECT_EQ(next.equals(c.step), c.equal) << c.what;
        // Asked both ways round, since equals must be symmetric and an empty holder must cope on
        // either side.
        EXPECT_EQ(c.step.equals(next), c.equal) << c.what;
    }
}

TEST(GuiButtonCallbackPtr, CopiesAreIndependentClones)
{
    auto mode = makeHeapObject<Mode>();
    GuiButtonCallbackPtr step = TemplateGuiButtonCallback<Mode>::create(mode.get(), &Mode::next);
    GuiButtonCallbackPtr copy;
    copy = step;
    EXPECT_NE(copy.get(), step.get());
    step.reset();
    copy.invoke();
    EXPECT_EQ(mode->nextCalls, 1);

    // Assigning a holder to itself keeps its step.
    GuiButtonCallbackPtr& alias = copy;
    // Assignment must not drop the old step before it has cloned the source, which here is the
    // same step.
    copy = alias;
    copy.invoke();
    EXPECT_EQ(mode->nextCalls, 2);

    // An empty holder runs nothing and copies as empty.
    GuiButtonCallbackPtr empty;
    empty.invoke();
    copy = empty;
    EXPECT_TRUE(copy.isEmpty());
}

TEST(StatusCallback, PassesTheStatusWhileTheModeLives)
{
    auto mode = makeHeapObject<Mode>();
    auto callback = TemplateStatusCallback<Mode>::create(mode.get(), &Mode::status);
    auto clone = callback->clone();
    callback->invoke(3800004);
    clone->invoke(3800005);
    EXPECT_EQ(mode->statuses, (std::vector<int32_t>{3800004, 3800005}));
    EXPECT_EQ(clone->target(), mode.get());
    mode = nullptr;
    // The recorded statuses went with the mode, so only target can show that the link is gone.
    clone->invoke(1);
    EXPECT_EQ(clone->target(), nullptr);
}

// A mode that reports to its own step and status handler while it is torn
// down: neither may take the dying mode back to life.
class SelfReportingMode : public SecurityApi::HeapObject {
public:
    // Both callbacks bind to this during construction. If they held a counted reference, the
    // object would keep itself alive and the destructor would never run.
    explicit SelfReportingMode(int* destructions)
        : destructions_(destructions), step_(TemplateGuiButtonCallback<SelfReportingMode>::create(
                                           this, &SelfReportingMode::next)),
          status_(
              TemplateStatusCallback<SelfReportingMode>::create(this, &SelfReportingMode::status))
    {
    }
    ~SelfReportingMode() override
    {
        ++*destructions_;
        // The reference count has already reached zero here. A callback that took a reference and
        // gave it back would reach zero again and destroy the object a second time, making
        // destructions 2. The members are still usable, as they are destroyed only after this
        // body.
        step_.invoke();
        status_->invoke(1);
    }
    void next() { ++calls; }
    void status(int32_t) { ++calls; }
    int calls = 0;

private:
    int* destructions_;
    GuiButtonCallbackPtr step_;
    std::unique_ptr<AbstractStatusCallback> status_;
};

TEST(StepCallback, FiredFromTheModesDestructorDoesNotReviveIt)
{
    int destructions = 0;
    auto mode = makeHeapObject<SelfReportingMode>(&destructions);
    mode.release();
    EXPECT_EQ(destructions, 1);
}

} // namespace
