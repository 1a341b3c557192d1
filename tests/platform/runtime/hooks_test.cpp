/*
 * Exercises the runtime's object model on two small classes. Widget routes resize: through
 * dispatch so hooks can run around or instead of it, and Gadget is a subclass that adds nothing.
 * The tests cover class lookup by name and hiding, selector removal, After and Instead hooks,
 * associated objects and their copies, the weak table, and class methods. SetUp touches
 * Gadget::staticClass() so both classes can be found by name. TearDown resets the runtime so
 * hooks, hidden names and added methods never carry over between tests.
 */
#include <gtest/gtest.h>

#include "platform/runtime/exception.h"
#include "platform/runtime/object.h"
#include "platform/runtime/weak_table.h"

namespace {

class Widget : public rt::Object {
  RT_CLASS(Widget)
 public:
  int calls = 0;
  // The lambda is the original body: it counts calls and returns twice the width. dispatch hands
  // it to any hooks as the original invocation, together with the selector name and arguments, so
  // a hook can read, run, skip or override it.
  rt::Value resize(rt::Value width) {
    return dispatch("resize:", {width}, [this, width] {
      ++calls;
      return rt::Value(width.intValue() * 2);
    });
  }
};
// Naming "resize:" here is what makes respondsToSelector answer it for Widget and, by inheritance,
// Gadget.
RT_DEFINE_CLASS(Widget, rt::Object, "resize:")

class Gadget : public Widget {
  RT_CLASS(Gadget)
};
RT_DEFINE_CLASS(Gadget, Widget)

// Classes register when first used, as the stand-in libraries do at start.
class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override { Gadget::staticClass(); }
  void TearDown() override { rt::resetRuntimeForTesting(); }
};

TEST_F(HooksTest, ClassesAreFoundByNameAndAnswerKindOf) {
  auto g = std::make_shared<Gadget>();
  const rt::Class* widget = rt::NSClassFromString("Widget");
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(g->isKindOfClass(widget));
  // isMemberOfClass matches the exact class only; isKindOfClass also walks superclasses.
  EXPECT_FALSE(g->isMemberOfClass(widget));
  EXPECT_TRUE(g->isMemberOfClass(rt::NSClassFromString("Gadget")));
  EXPECT_FALSE(g->isKindOfClass(rt::NSClassFromString("NoSuchClass")));
  EXPECT_TRUE(g->respondsToSelector("resize:"));

  // A hidden class drops out of lookup by name and out of isKindOfClass by name, though the
  // object's class is unchanged.
  rt::setClassHidden("Widget", true);
  EXPECT_EQ(rt::NSClassFromString("Widget"), nullptr);
  EXPECT_FALSE(g->isKindOfClass("Widget"));
}

TEST_F(HooksTest, RemovedSelectorIsNotAnsweredAndCannotBeHooked) {
  auto g = std::make_shared<Gadget>();
  // Removing the selector on Gadget leaves Widget's own entry untouched. Hooking the removed
  // selector then throws rather than installing a hook that could never fire.
  const_cast<rt::Class&>(Gadget::staticClass()).removeInstanceSelector("resize:");
  EXPECT_FALSE(g->respondsToSelector("resize:"));
  EXPECT_TRUE(std::make_shared<Widget>()->respondsToSelector("resize:"));
  EXPECT_THROW(const_cast<rt::Class&>(Gadget::staticClass()).hookSelector("resize:", rt::HookPosition::After, [](rt::HookInfo&) {}),
               rt::Exception);
}

TEST_F(HooksTest, AfterHookSeesEveryInstanceOfSubclassesWithArguments) {
  std::vector<std::string> seen;
  // The hook is installed on Widget but fires for a Gadget instance. It sees the arguments before
  // the call and the original's return value after it.
  Widget::staticClass().hookSelector("resize:", rt::HookPosition::After, [&](rt::HookInfo& info) {
    seen.push_back(info.instance->objcClass().name() + ":" + info.arguments[0].description() + "->" +
                   info.originalInvocation->returnValue().description());
  });
  auto g = std::make_shared<Gadget>();
  EXPECT_EQ(g->resize(3).intValue(), 6);
  // A null argument describes as "<null>" and converts to 0, so the original returns 0.
  EXPECT_EQ(g->resize(rt::Value()).intValue(), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"Gadget:3->6", "Gadget:<null>->0"}));
  EXPECT_EQ(g->calls, 2);
}

TEST_F(HooksTest, InsteadHookInvokesOriginalAndReplacesReturnValue) {
  auto& cls = const_cast<rt::Class&>(Widget::staticClass());
  rt::HookToken token = cls.hookSelector("resize:", rt::HookPosition::Instead, [](rt::HookInfo& info) {
    info.originalInvocation->invoke();
    *info.originalInvocation->returnValueSlot() = info.originalInvocation->returnValue().intValue() + 1;
  });
  auto w = std::make_shared<Widget>();
  EXPECT_EQ(w->resize(5).intValue(), 11);
  EXPECT_EQ(w->calls, 1);
  // Removing the hook by its token restores plain dispatch, so 5 gives 10 again.
  rt::Class::removeHook(token);
  EXPECT_EQ(w->resize(5).intValue(), 10);
}

TEST_F(HooksTest, InsteadHookThatSkipsTheOriginalSuppressesIt) {
  Widget::staticClass().hookSelector("resize:", rt::HookPosition::Instead,
                                                               [](rt::HookInfo& info) { info.originalInvocation->setReturnValue(42); });
  auto w = std::make_shared<Widget>();
  EXPECT_EQ(w->resize(5).intValue(), 42);
  EXPECT_EQ(w->calls, 0);
}

TEST_F(HooksTest, AssociatedObjectsAreStrongAndRemovable) {
  static const char key = 0;
  auto w = std::make_shared<Widget>();
  auto held = std::make_shared<Widget>();
  std::weak_ptr<Widget> weak = held;
  w->setAssociatedObject(&key, held);
  // The association holds a strong reference, so dropping the local pointer does not free the
  // object. Setting an empty value releases it.
  held.reset();
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(w->associated<std::shared_ptr<Widget>>(&key), weak.lock());
  w->setAssociatedObject(&key, {});
  EXPECT_TRUE(weak.expired());
}

TEST_F(HooksTest, ACopyHasItsOwnAssociatedObjects) {
  static const char key = 0;
  Widget w;
  w.setAssociatedObject(&key, 1);
  // A copy gets its own association table. Reassigning w from a fresh Widget empties w's table,
  // and the default -1 comes back, without touching the copy.
  Widget copy = w;
  copy.setAssociatedObject(&key, 2);
  EXPECT_EQ(w.associated<int>(&key), 1);
  EXPECT_EQ(copy.associated<int>(&key), 2);
  w = Widget();
  EXPECT_EQ(w.associated<int>(&key, -1), -1);
  EXPECT_EQ(copy.associated<int>(&key), 2);
}

TEST_F(HooksTest, WeakTableDropsDeadMembersAndSnapshots) {
  rt::WeakTable<Widget> table;
  auto a = std::make_shared<Widget>();
  auto b = std::make_shared<Widget>();
  table.add(a);
  // Adding the same object twice counts once. The snapshot from allObjects holds its own
  // references, so removing a afterwards leaves the snapshot at 2.
  table.add(a);
  table.add(b);
  EXPECT_EQ(table.count(), 2u);
  auto snapshot = table.allObjects();
  table.remove(a);
  EXPECT_EQ(snapshot.size(), 2u);
  b.reset();
  snapshot.clear();
  // a was removed and b died once the snapshot released it, so nothing is left.
  EXPECT_EQ(table.count(), 0u);
}

TEST_F(HooksTest, ClassMethodsAreCalledByName) {
  auto& cls = const_cast<rt::Class&>(Widget::staticClass());
  // A class method added on Widget is found through Gadget by name. Performing an unknown class
  // selector throws.
  cls.addClassMethod("twice:", [](const std::vector<rt::Value>& args) { return rt::Value(args.at(0).intValue() * 2); });
  EXPECT_TRUE(rt::NSClassFromString("Gadget")->respondsToClassSelector("twice:"));
  EXPECT_EQ(rt::NSClassFromString("Gadget")->performClassSelector("twice:", {21}).intValue(), 42);
  EXPECT_THROW(cls.performClassSelector("nothing"), rt::Exception);
}

}  // namespace

TEST_F(HooksTest, ManyAssociatedObjectsKeepTheirValuesThroughGrowthRemovalAndCopies) {
  static const char keys[9] = {};
  Widget w;
  // Removing key 4 twice is harmless and key 8 is overwritten with 800. The copy is taken before
  // key 1 is removed from w, so only w loses 10 there: expected values are -1 for keys 0 and 4,
  // 800 for key 8, and i × 10 for the rest.
  for (int i = 0; i < 9; ++i) w.setAssociatedObject(&keys[i], i * 10);
  w.setAssociatedObject(&keys[0], {});
  w.setAssociatedObject(&keys[4], {});
  w.setAssociatedObject(&keys[4], {});
  w.setAssociatedObject(&keys[8], 800);
  Widget copy = w;
  w.setAssociatedObject(&keys[1], {});
  for (int i = 0; i < 9; ++i) {
    const int expected = i == 0 || i == 4 ? -1 : i == 8 ? 800 : i * 10;
    EXPECT_EQ(copy.associated<int>(&keys[i], -1), expected) << i;
    EXPECT_EQ(w.associated<int>(&keys[i], -1), i == 1 ? -1 : expected) << i;
  }
  for (int i = 0; i < 9; ++i) w.setAssociatedObject(&keys[i], {});
  // After every key is cleared, lookups return nullptr and a new set still works.
  EXPECT_EQ(w.associatedObject(&keys[2]), nullptr);
  w.setAssociatedObject(&keys[3], 3);
  EXPECT_EQ(w.associated<int>(&keys[3]), 3);
}

TEST_F(HooksTest, ClassLookUpsFollowClassesDefinedAndHiddenLater) {
  EXPECT_EQ(rt::NSClassFromString("HooksTestLateClass"), nullptr);
  const rt::Class& late = rt::Class::define("HooksTestLateClass", &Widget::staticClass());
  EXPECT_EQ(rt::NSClassFromString("HooksTestLateClass"), &late);
  rt::setClassHidden("HooksTestLateClass", true);
  EXPECT_EQ(rt::NSClassFromString("HooksTestLateClass"), nullptr);
  rt::setClassHidden("HooksTestLateClass", false);
  EXPECT_EQ(rt::NSClassFromString("HooksTestLateClass"), &late);
  // The first nine characters are "HooksTest", which is no registered class: lookup matches whole
  // names only.
  EXPECT_EQ(rt::NSClassFromString(std::string("HooksTestLateClass").substr(0, 9)), nullptr);
}
