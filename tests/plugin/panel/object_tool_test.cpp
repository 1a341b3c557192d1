// The panel's video, form and embed-code tools: their look, their menus,
// the conversions through the video and submit sheets, and removal.
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/model/action.h"
#include "plugin/model/timeline.h"
#include "plugin/panel/starlane_object_button.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/typing.h"

namespace zelto::test {
namespace {

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

// Waited menus are reset at both ends, so lastMenu and waitedMenus see only the menus this test
// raised.
class ObjectToolTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    appkit::resetWaitedMenus();
  }
  void TearDown() override {
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    appkit::resetWaitedMenus();
    PanelTest::TearDown();
  }

  const std::shared_ptr<TPStarlaneObjectButton>& video() const { return panel->outlets().starlaneVideoButton; }
  const std::shared_ptr<TPStarlaneObjectButton>& form() const { return panel->outlets().starlaneFormsButton; }
  const std::shared_ptr<TPStarlaneObjectButton>& widget() const { return panel->outlets().starlaneWidgetButton; }

  std::shared_ptr<sketch::MSLayer> layerOfType(const std::string& name, const char* viewType) {
    auto layer = add(artboard, name);
    // A null viewType leaves the layer with no stored view type, like a plain layer.
    if (viewType) TPHostAccess::setValue(viewType, kViewTypeKey, layer);
    return layer;
  }
  static void addSubmit(const std::shared_ptr<sketch::MSLayer>& layer) {
    tp_addAction(layer, TDModel::create<TDModelSubmitAction>());
  }
  // Clicks the button's own action, answering the menu it pops up.
  static void click(const std::shared_ptr<TPStarlaneObjectButton>& button, const char* action,
                    std::optional<std::string> answer = std::nullopt) {
    // The answer is queued before the action, so a menu raised during the action takes it. The
    // tests pass no answer only to read the menu.
    appkit::pushMenuAnswer(std::move(answer));
    // tryToPerform returns false if the button does not respond to the action, which fails the
    // test here.
    ASSERT_TRUE(button->tryToPerform(action, button));
    ns::RunLoop::main().runUntilIdle();
  }
  // The titles of the last menu shown, a disabled item in brackets.
  static std::vector<std::string> lastMenu() {
    std::vector<std::string> out;
    if (appkit::waitedMenus().empty()) return out;
    for (const auto& item : appkit::waitedMenus().back().menu->items())
      out.push_back(item->showsEnabled() ? item->title() : "[" + item->title() + "]");
    return out;
  }
  static std::string message() {
    auto popup = shownPopup();
    return popup && popup->superview() ? popup->text() : "";
  }
  template <class T>
  std::shared_ptr<T> sheetUp() const {
    auto sheet = document->window()->attachedSheet();
    // A sheet of another class yields null, which lets tests check both that a sheet is up and
    // what kind it is.
    return sheet ? std::dynamic_pointer_cast<T>(sheet->contentViewController()) : nullptr;
  }
  static rt::Value stored(const char* key, const std::shared_ptr<sketch::MSLayer>& layer) {
    return TPHostAccess::getZeltoModelProperty(key, layer);
  }
  static std::vector<std::string> actionClasses(const std::shared_ptr<sketch::MSLayer>& layer) {
    std::vector<std::string> out;
    // A layer with no actions gives an empty list.
    for (const auto& action : tp_actions(layer).value_or(std::vector<ModelPtr>{}))
      out.push_back(action->objcClass().name());
    return out;
  }

  std::shared_ptr<TPPanelController> panel;
};

TEST_F(ObjectToolTest, EachToolIsHighlightedWhileEverySelectedLayerIsOfItsKind) {
  auto v1 = layerOfType("V1", "TDModelVideoView");
  auto v2 = layerOfType("V2", "TDModelVideoView");
  auto input = layerOfType("Input", "TDModelTextView");
  auto submit = layerOfType("Submit", nullptr);
  addSubmit(submit);
  auto embed = layerOfType("Embed", "TDModelWidget");
  auto plain = layerOfType("Plain", nullptr);
  struct Case {
    const char* name;
    Layers selection;
    bool video, form, widget;
  };
  // A tool stays highlighted only while every selected layer is its kind. One plain layer clears
  // it, an empty selection clears all three, and a submit action counts as a form even without a
  // view type.
  const Case cases[] = {
      {"two videos", {v1, v2}, true, false, false},
      {"a plain layer added", {v1, v2, plain}, false, false, false},
      {"a text input and a submit button", {input, submit}, false, true, false},
      {"a submit button without a view type", {submit}, false, true, false},
      {"a widget", {embed}, false, false, true},
      {"nothing", {}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection);
    EXPECT_EQ(video()->isHighlighted(), c.video);
    EXPECT_EQ(form()->isHighlighted(), c.form);
    EXPECT_EQ(widget()->isHighlighted(), c.widget);
  }
  // An artboard first leaves every look as it was.
  select({v1});
  // With an artboard first, the highlight keeps the state from the previous selection instead of
  // turning off.
  select({artboard, plain});
  EXPECT_TRUE(video()->isHighlighted());
}

TEST_F(ObjectToolTest, TheEditMenuNamesTheObjectsAndOffersEditingOnlyWithASheet) {
  auto input = layerOfType("Input", "TDModelTextView");
  auto submit = layerOfType("Submit", nullptr);
  addSubmit(submit);
  auto container = layerOfType("Container", "TDModelView");
  addSubmit(container);
  struct Case {
    const char* name;
    Layers selection;
    std::vector<std::string> items;
  };
  // A selection with at least one form object gets an Edit menu. Edit items appear only for a
  // submit button or container, which have a sheet, while mixed or text-input selections get only
  // a Remove item named for what is selected.
  const Case cases[] = {
      {"a submit button", {submit}, {"Edit Submit Button Settings", "Remove Submit Button Settings"}},
      {"a text input and a submit button", {input, submit}, {"Remove Form Settings"}},
      {"a text input", {input}, {"Remove Text Input Settings"}},
      {"a container with a submit action",
       {container},
       {"Edit Container View Settings", "Remove Container View Settings"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection);
    click(form(), "clickedForms:");
    EXPECT_EQ(appkit::waitedMenus().back().menu->title(), "Edit");
    EXPECT_EQ(lastMenu(), c.items);
  }
  // Below the button, nothing preselected.
  const auto& shown = appkit::waitedMenus().back();
  EXPECT_FALSE(shown.positioningItem);
  // This menu drops below the button, at its full height, not halfway down as the More menu does.
  EXPECT_EQ(shown.location, (gfx::Point{0, form()->frame().height}));
  EXPECT_EQ(shown.view.lock(), form());

  // The container's edit item opens the submit sheet on it.
  click(form(), "clickedForms:", "Edit Container View Settings");
  auto sheet = sheetUp<TPAddSubmitController>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->selectedLayer(), container);
  // The form button is the sheet's delegate, so the sheet reports back to it.
  EXPECT_EQ(sheet->delegate(), std::static_pointer_cast<TPAddSubmitControllerDelegate>(form()));
}

TEST_F(ObjectToolTest, TheCreateMenusOfferTextInputsOnlyForTextLayers) {
  auto text = add<sketch::MSTextLayer>(artboard, "Email");
  auto other = add<sketch::MSTextLayer>(artboard, "Name");
  // A non-text layer in the selection disables the Text Input item, and the leading item is always
  // a disabled heading.
  select({text, box});
  click(form(), "clickedForms:");
  EXPECT_EQ(appkit::waitedMenus().back().menu->title(), "Create");
  EXPECT_EQ(lastMenu(), (std::vector<std::string>{"[Set Layer As...]", "[Text Input]", "Submit Button"}));
  select({text, other});
  // With only text layers selected, Text Input is enabled and converts each one.
  click(form(), "clickedForms:", "Text Input");
  EXPECT_EQ(message(), "Created a Form Text Input");
  for (const auto& layer : {text, other})
    EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, layer), rt::Value("TDModelTextView"));
  EXPECT_TRUE(form()->isHighlighted());
  // Each was selected again; the selection is what it was.
  EXPECT_EQ(document->selectedLayers(), (Layers{text, other}));

  select({box});
  click(video(), "clickedVideo:");
  EXPECT_EQ(lastMenu(), (std::vector<std::string>{"[Set Layer As...]", "Video Player"}));
  // The widget tool needs no selection: its menu leads to the market.
  select({});
  click(widget(), "clickedWidgets:", "Widget");
  EXPECT_EQ(lastMenu(), (std::vector<std::string>{"[Set Layer As...]", "Widget"}));
  EXPECT_TRUE(sheetUp<appkit::NSViewController>());
  EXPECT_EQ(sheetUp<appkit::NSViewController>()->objcClass().name(), "TPWidgetMarket");
}

TEST_F(ObjectToolTest, WithNothingSelectedTheVideoAndFormToolsAskForASelection) {
  select({});
  // Each action is paired with the message it must show when nothing is selected.
  for (const auto& [action, text] : {std::pair{"clickedVideo:", "Please select a layer to create video"},
                                     std::pair{"clickedForms:", "Please select a layer to create form"}}) {
    SCOPED_TRACE(action);
    // The button is chosen by its action string, since each action belongs to one button.
    click(action == std::string("clickedVideo:") ? video() : form(), action);
    EXPECT_EQ(message(), text);
    // No menu is recorded and no sheet is up, so the message is the only response.
    EXPECT_TRUE(appkit::waitedMenus().empty());
    EXPECT_FALSE(sheetUp<appkit::NSViewController>());
  }
}

TEST_F(ObjectToolTest, AVideoIsWrittenToEverySelectedLayerAndRemovedWhole) {
  auto other = add(artboard, "Other");
  select({box, other});
  click(video(), "clickedVideo:", "Video Player");
  auto sheet = sheetUp<TPVideoURLEntryController>();
  ASSERT_TRUE(sheet);
  // A null selectedLayer means the sheet creates a video on every selected layer instead of
  // editing one.
  EXPECT_FALSE(sheet->selectedLayer());
  EXPECT_EQ(sheet->textField()->stringValue(), "");
  typeAndLeave(sheet->textField(), "https://x.test/a.mp4");
  sheet->performButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(message(), "Created embedded video");
  for (const auto& layer : {box, other}) {
    EXPECT_EQ(stored("videoURL", layer), rt::Value("https://x.test/a.mp4"));
    // Cleared boxes are stored as false, not left out.
    for (const char* key : {"autoplay", "loop", "noControls", "cover"})
      EXPECT_EQ(stored(key, layer), rt::Value(false)) << key;
    EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, layer), rt::Value("TDModelVideoView"));
  }
  EXPECT_TRUE(video()->isHighlighted());
  EXPECT_EQ(document->selectedLayers(), (Layers{box, other}));

  // Editing opens the sheet on the first layer.
  click(video(), "clickedVideo:", "Edit Video Settings");
  ASSERT_TRUE(sheetUp<TPVideoURLEntryController>());
  EXPECT_EQ(sheetUp<TPVideoURLEntryController>()->selectedLayer(), box);
  // Cancelling leaves the stored settings unchanged before the removal below.
  sheetUp<TPVideoURLEntryController>()->cancelButton()->performClick(nullptr);

  click(video(), "clickedVideo:", "Remove Video Settings");
  EXPECT_EQ(message(), "Removed Video Settings");
  for (const auto& layer : {box, other}) {
    for (const char* key : {"videoURL", "autoplay", "loop", "noControls", "cover"})
      EXPECT_TRUE(stored(key, layer).isNull()) << key;
    EXPECT_TRUE(TPHostAccess::valueForKey(kViewTypeKey, layer).isNull());
  }
  EXPECT_FALSE(video()->isHighlighted());
}

TEST_F(ObjectToolTest, ASubmitButtonReplacesTheLayersLinkAndKeepsItsViewType) {
  // The page's second artboard serves as the success screen chosen in the popup below.
  auto success = page->artboards().at(1);
  TPHostAccess::setValue("TDModelImageView", kViewTypeKey, box);
  // The layer starts with a screen link and an animation action: the submit action must replace
  // the link but keep the animation before it.
  tp_addAction(box, tpScreenLink(success->objectID(), 1));
  tp_addAction(box, TDModel::create<TDModelActionScriptAnimation>());
  select({box});
  click(form(), "clickedForms:", "Submit Button");
  auto sheet = sheetUp<TPAddSubmitController>();
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->selectedLayer());
  sheet->emailCheckbox()->setState(appkit::NSControlStateValueOn);
  sheet->emailTextField()->setStringValue("sales@example.test");
  // The spreadsheet name is ignored because its checkbox is off, so the saved spreadsheet is
  // nullopt.
  sheet->spreadsheetNameTextField()->setStringValue("ignored while its box is off");
  sheet->successArtboardPopup()->selectItemAtIndex(1);
  // Index -1 leaves the failure popup with nothing chosen, which is saved as no failure screen.
  sheet->failureArtboardPopup()->selectItemAtIndex(-1);
  sheet->performButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();

  EXPECT_EQ(message(), "Created a Form Submit Button");
  EXPECT_EQ(actionClasses(box), (std::vector<std::string>{"TDModelActionScriptAnimation", "TDModelSubmitAction"}));
  auto saved = std::dynamic_pointer_cast<TDModelSubmitAction>(tp_actions(box)->back());
  EXPECT_EQ(saved->email, std::optional<std::string>("sales@example.test"));
  EXPECT_EQ(saved->spreadsheet, std::nullopt);
  EXPECT_EQ(saved->successScreenID, std::optional<std::string>(success->objectID()));
  EXPECT_EQ(saved->failureScreenID, std::nullopt);
  // The existing image view type is kept instead of being overwritten by the conversion.
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, box), rt::Value("TDModelImageView"));
}

TEST_F(ObjectToolTest, RemovingFormSettingsKeepsOtherActionsAndThePasswordMark) {
  auto input = layerOfType("Input", "TDModelTextView");
  // isPassword is stored with setValue rather than as a model property, and removing the form
  // settings leaves it in place.
  TPHostAccess::setValue(true, "isPassword", input);
  for (const char* key : {"placeHolder", "phColor", "nativeBackground"})
    TPHostAccess::setZeltoModelProperty(key, "x", input);
  auto submit = layerOfType("Submit", nullptr);
  tp_addAction(submit, TDModel::create<TDModelActionScriptAnimation>());
  addSubmit(submit);
  select({input, submit});
  click(form(), "clickedForms:", "Remove Form Settings");
  EXPECT_EQ(message(), "Removed Form Settings");
  EXPECT_EQ(TPHostAccess::valueForKey("isPassword", input), rt::Value(true));
  for (const char* key : {"placeHolder", "phColor", "nativeBackground"})
    EXPECT_TRUE(stored(key, input).isNull()) << key;
  EXPECT_TRUE(TPHostAccess::valueForKey(kViewTypeKey, input).isNull());
  // Only the submit action is removed, and the animation action stays on the layer.
  EXPECT_EQ(actionClasses(submit), std::vector<std::string>{"TDModelActionScriptAnimation"});
  EXPECT_FALSE(form()->isHighlighted());
}

TEST_F(ObjectToolTest, AFailureHalfwayKeepsTheLayersConvertedSoFarAndSaysNothing) {
  auto first = add<sketch::MSTextLayer>(artboard, "First");
  auto second = add<sketch::MSTextLayer>(artboard, "Second");
  select({first, second});
  // The host raises as the first converted layer is selected again.
  auto hook = sketch::MSDocumentData::staticClass().hookSelector(
      "changeSelectionTo:", rt::HookPosition::After,
      [](rt::HookInfo&) { throw rt::Exception("NSInternalInconsistencyException", "selection"); });
  form()->createInput();
  // The hook is removed right after the call so the throwing selection change cannot reach later
  // tests.
  rt::Class::removeHook(hook);
  EXPECT_EQ(TPHostAccess::valueForKey(kViewTypeKey, first), rt::Value("TDModelTextView"));
  // The throw stops the loop after the first layer, whose conversion is kept. Because the test
  // goes on, createInput does not let the exception escape.
  EXPECT_TRUE(TPHostAccess::valueForKey(kViewTypeKey, second).isNull());
  EXPECT_EQ(message(), "");
  EXPECT_FALSE(form()->isHighlighted());
}

TEST_F(ObjectToolTest, ObjectTypeNamesComeFromTheStoredViewType) {
  struct Case {
    const char* viewType;  // nullptr: none stored
    bool submit;
    const char* name;
  };
  // A known view type names the object even when a submit action is present, as TDModelLabel gives
  // Text. A submit action names the object only when the view type is unknown or missing, and with
  // neither present the name is Object.
  const Case cases[] = {
      {"TDModelView", false, "Container View"},
      {"TDModelProgressView", false, "Progress Bar"},
      {"TDModelLabel", true, "Text"},
      {"TDModelWidget", false, "Widget"},
      {"TDModelFancyView", true, "Submit Button"},
      {nullptr, true, "Submit Button"},
      {nullptr, false, "Object"},
  };
  for (const auto& c : cases) {
    auto layer = layerOfType("Layer", c.viewType);
    if (c.submit) addSubmit(layer);
    EXPECT_EQ(TPStarlaneObjectButton::nameForObjectType(layer), c.name) << (c.viewType ? c.viewType : "none");
  }
}

}  // namespace
}  // namespace zelto::test
