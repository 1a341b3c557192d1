// The login, recovery and account sheets against the scripted cloud.
#include "platform/appkit/animation.h"
#include "platform/appkit/system_colors.h"
#include "plugin/cloud/login_controller.h"
#include "tests/plugin/cloud/sheet_fixture.h"

namespace zelto::test {
namespace {

class LoginSheetTest : public SheetTest {
 protected:
  void TearDown() override {
    // Clears animation context state so changes started in one test do not carry into the next.
    appkit::NSAnimationContext::reset();
    SheetTest::TearDown();
  }

  std::shared_ptr<TPLoginController> show(bool signup, TPLoginController::Block success = nullptr) {
    // Presents the sheet from the fixture's presenter in either mode; cancelling increments
    // cancelled.
    return TPLoginController::showInVC(presenter, signup, std::move(success), [this] { ++cancelled; });
  }

  void submit(TPLoginController& sheet, const std::string& email, const std::string& password) {
    sheet.usernameTextField()->setStringValue(email);
    sheet.passwordTextField()->setStringValue(password);
    sheet.loginButton()->performClick(nullptr);
    // Waits for the request that the click started to finish before the caller checks the sheet.
    settle();
  }

  int cancelled = 0;
};

TEST_F(LoginSheetTest, EachModeHasItsTexts) {
  struct Case {
    bool signup;
    std::string button, welcome, toggle, subtitle;
    bool forgotShown, tosShown;
  };
  // Forgot-password shows only in log-in mode and the terms container only in sign-up mode; both
  // modes chain username, then password, then the login button.
  const Case cases[] = {
      {false, "Log in", "Welcome Back!", "Sign up", "Don't have an account?", true, false},
      {true, "Sign up", "Welcome!", "Log in", "Already have an account?", false, true},
  };
  for (const auto& c : cases) {
    auto sheet = show(c.signup);
    EXPECT_EQ(sheet->loginButton()->title(), c.button);
    EXPECT_EQ(sheet->welcomeLabel()->stringValue(), c.welcome);
    EXPECT_EQ(sheet->toggleStateButton()->title(), c.toggle);
    EXPECT_EQ(sheet->subtitleLabel()->stringValue(), c.subtitle);
    EXPECT_EQ(!sheet->forgotButton()->isHidden(), c.forgotShown);
    EXPECT_EQ(!sheet->tosButtonContainer()->isHidden(), c.tosShown);
    EXPECT_EQ(sheet->usernameTextField()->nextKeyView(), sheet->passwordTextField());
    EXPECT_EQ(sheet->passwordTextField()->nextKeyView(), sheet->loginButton());
  }
}

TEST_F(LoginSheetTest, AWrongPasswordSaysWrongCredentialsThenTheFormComesBack) {
  cloud.addAccount("ann@example.com", "right");
  auto sheet = show(false);
  submit(*sheet, "ann@example.com", "wrong");
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Wrong credentials");
  EXPECT_EQ(sheet->resultLabel()->textColor()->CGColor(), appkit::redColor()->CGColor());
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
  EXPECT_TRUE(sheet->forgotButton()->isHidden());
  EXPECT_FALSE(sheet->performButton()->isEnabled());
  ASSERT_EQ(eventCount("Settings.User.Login-screen.Error"), 1);
  // The error event records the HTTP status and the mode it happened in.
  EXPECT_EQ(eventBodies.back()["code"], rt::Value(401));
  EXPECT_EQ(eventBodies.back()["signup_mode"], rt::Value(false));
  EXPECT_EQ(eventCount("Settings.User.Login-screen.Login"), 1);

  // Two seconds later the form is back, with the email kept and the perform button enabled again.
  ns::RunLoop::main().advance(2);
  EXPECT_EQ(sheet->loginButton()->title(), "Log in");
  EXPECT_FALSE(sheet->forgotButton()->isHidden());
  EXPECT_TRUE(sheet->resultLabel()->isHidden());
  EXPECT_TRUE(sheet->performButton()->isEnabled());
  EXPECT_EQ(sheet->usernameTextField()->stringValue(), "ann@example.com");
}

TEST_F(LoginSheetTest, ASignUpFailureShowsTheServersMessageOrTheFallback) {
  struct Case {
    Answer answer;
    std::string text;
  };
  // A sign-up failure shows the server's "error" field; an empty body falls back to the generic
  // text.
  const Case cases[] = {
      {json(401, rt::Value::dictOf({{"error", "Email taken"}})), "Email taken"},
      {json(401, rt::Value()), "Something went wrong :\\"},
  };
  for (const auto& c : cases) {
    cloud.route("POST /signup", [answer = c.answer](const SeenRequest&) { return answer; });
    auto sheet = show(true);
    submit(*sheet, "", "");
    EXPECT_EQ(sheet->resultLabel()->stringValue(), c.text);
    ns::RunLoop::main().advance(2);
    EXPECT_EQ(sheet->loginButton()->title(), "Sign up");
  }
  // An empty email is still sent, as an empty string.
  EXPECT_EQ(cloud.requests("POST /signup").at(0).json["email"], rt::Value(""));
}

TEST_F(LoginSheetTest, ALogInRefusedWithAMessageShowsIt) {
  struct Case {
    Answer answer;
    std::string text;
  };
  // For log-in, "message" beats "error" and is shown for 400 or 429; a 401 always reads "Wrong
  // credentials"; "error" alone gives the fallback.
  const Case cases[] = {
      {json(400, rt::Value::dictOf({{"error", "Bad request"}, {"message", "Account locked"}})), "Account locked"},
      {json(429, rt::Value::dictOf({{"message", "Too many tries"}})), "Too many tries"},
      {json(401, rt::Value::dictOf({{"message", "Incorrect password"}})), "Wrong credentials"},
      {json(400, rt::Value::dictOf({{"error", "Bad request"}})), "Something went wrong :\\"},
  };
  for (const auto& c : cases) {
    cloud.route("POST /auth", [answer = c.answer](const SeenRequest&) { return answer; });
    auto sheet = show(false);
    submit(*sheet, "ann@example.com", "pw");
    EXPECT_EQ(sheet->resultLabel()->stringValue(), c.text);
    ns::RunLoop::main().advance(2);
  }
}

TEST_F(LoginSheetTest, ASuccessRunsTheBlockOnceAfterTheSecondFetchAndCloses) {
  cloud.addAccount("ann@example.com", "right");
  int ran = 0;
  std::size_t fetchesWhenRun = 0;
  auto sheet = show(false, [&] {
    ++ran;
    fetchesWhenRun = cloud.count("GET /users/me");
  });
  submit(*sheet, "ann@example.com", "right");
  ns::RunLoop::main().advance(0.4);
  settle();
  EXPECT_EQ(ran, 1);
  // The block ran after the second user fetch had reached the cloud.
  EXPECT_EQ(fetchesWhenRun, 2u);
  EXPECT_EQ(eventCount("Settings.User.Login-screen.Success"), 1);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
}

TEST_F(LoginSheetTest, ASuccessWithoutABlockClosesAfterFourTenthsAndFetchesOnce) {
  cloud.addAccount("ann@example.com", "right");
  auto sheet = show(false);
  submit(*sheet, "ann@example.com", "right");
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "success"));
  // Still presented at 0.39 seconds and gone at 0.40, so the sheet closes exactly four tenths of a
  // second after success.
  ns::RunLoop::main().advance(0.39);
  EXPECT_EQ(sheet->presentingViewController(), presenter);
  ns::RunLoop::main().advance(0.01);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
  settle();
  EXPECT_EQ(cloud.count("GET /users/me"), 1u);
}

TEST_F(LoginSheetTest, ASignUpWhileARealAccountIsLoadedFailsInsteadOfStayingBusy) {
  auto user = TDUser::sharedInstance();
  // Makes the shared user a loaded, non-anonymous account; signing up over it must fail cleanly,
  // leaving the indicator stopped and loginInProgress cleared.
  user->setEmail("real@example.com");
  user->setIsAnonymous(false);
  user->setIsLoaded(true);
  auto sheet = show(true);
  submit(*sheet, "new@example.com", "pw");
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Something went wrong :\\");
  EXPECT_FALSE(sheet->activityIndicator()->isAnimating());
  ns::RunLoop::main().advance(2);
  EXPECT_TRUE(sheet->performButton()->isEnabled());
  EXPECT_FALSE(TDUser::loginInProgress());
}

TEST_F(LoginSheetTest, TwoModeSwitchesAnimateAndReturn) {
  auto sheet = show(false);
  auto form = sheet->formContainer();
  const gfx::Rect start = form->frame();
  sheet->toggleStateButton()->performClick(nullptr);
  ns::RunLoop::main().advance(0.3);
  // After 0.3 seconds and a drain, the form sits 20 lower in y and is fully transparent, and the
  // mode has already switched; 0.45 seconds later it is back in place and opaque.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_NEAR(form->frame().y, start.y - 20, 1e-3);
  EXPECT_NEAR(form->alphaValue(), 0, 1e-3);
  EXPECT_TRUE(sheet->signupMode());
  ns::RunLoop::main().advance(0.45);
  EXPECT_NEAR(form->frame().y, start.y, 1e-3);
  EXPECT_NEAR(form->alphaValue(), 1, 1e-3);

  sheet->toggleStateButton()->performClick(nullptr);
  ns::RunLoop::main().advance(1);
  EXPECT_FALSE(sheet->signupMode());
  // Each switch logs the mode it entered, in order.
  EXPECT_EQ(events, (std::vector<std::string>{"Settings.User.Login-screen.Signup-mode",
                                              "Settings.User.Login-screen.Login-mode"}));
}

TEST_F(LoginSheetTest, CancelClosesThenRunsTheBlock) {
  auto sheet = show(true);
  sheet->cancelButton()->performClick(nullptr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
  // The cancel event records the sheet's mode.
  EXPECT_EQ(eventBodies.back()["signup_mode"], rt::Value(true));
}

// ---- recovery ----

TEST_F(LoginSheetTest, RecoveryFailuresAndTheWayBackToLogIn) {
  struct Case {
    Answer answer;
    std::string text;
  };
  // 401 maps to the credentials text, 503 to the notified text, and a 404 with a message shows
  // that message.
  const Case cases[] = {
      {json(401, rt::Value()), "Wrong credentials"},
      {json(503, rt::Value()), "Something went wrong! We were notified.."},
      {json(404, rt::Value::dictOf({{"error", "Not found"}, {"message", "No account for this e-mail"}})),
       "No account for this e-mail"},
  };
  auto login = show(true);
  for (const auto& c : cases) {
    cloud.route("POST /recover_account", [answer = c.answer](const SeenRequest&) { return answer; });
    login->forgotPressed(nullptr);
    // The recovery sheet is presented on top of the login sheet; the latest one is taken.
    auto recovery = std::dynamic_pointer_cast<TPForgotPasswordController>(login->presentedViewControllers().back());
    ASSERT_TRUE(recovery);
    recovery->usernameTextField()->setStringValue("ann@example.com");
    recovery->performButton()->performClick(nullptr);
    settle();
    EXPECT_EQ(recovery->resultLabel()->stringValue(), c.text);
    // The login button stays hidden while a result shows, then returns after two seconds.
    EXPECT_TRUE(recovery->loginButton()->isHidden());
    ns::RunLoop::main().advance(2);
    EXPECT_FALSE(recovery->loginButton()->isHidden());
    EXPECT_TRUE(recovery->performButton()->isEnabled());
    // Dismissed on each pass so the next press presents a new recovery sheet.
    recovery->dismissController(nullptr);
  }
  EXPECT_EQ(eventCount("Settings.User.Login-screen.Forgot-password"), static_cast<int>(std::size(cases)));

  login->forgotPressed(nullptr);
  auto recovery = std::dynamic_pointer_cast<TPForgotPasswordController>(login->presentedViewControllers().back());
  // The way back replaces the recovery sheet with a new login sheet in log-in mode, even though
  // the first sheet was in sign-up mode.
  recovery->loginButton()->performClick(nullptr);
  ASSERT_EQ(login->presentedViewControllers().size(), 1u);
  auto fresh = std::dynamic_pointer_cast<TPLoginController>(login->presentedViewControllers()[0]);
  ASSERT_TRUE(fresh);
  EXPECT_FALSE(std::dynamic_pointer_cast<TPForgotPasswordController>(fresh));
  EXPECT_FALSE(fresh->signupMode());
  EXPECT_EQ(fresh->loginButton()->title(), "Log in");
}

TEST_F(LoginSheetTest, ARecoverySuccessClosesAfterFourTenths) {
  auto login = show(false);
  login->forgotPressed(nullptr);
  auto recovery = std::dynamic_pointer_cast<TPForgotPasswordController>(login->presentedViewControllers().back());
  // With no route scripted, the fixture's default recovery answer succeeds.
  recovery->performButton()->performClick(nullptr);
  settle();
  EXPECT_TRUE(showsImage(recovery->resultImageView(), "success"));
  ns::RunLoop::main().advance(0.4);
  EXPECT_TRUE(login->presentedViewControllers().empty());
}

// ---- the account sheet ----

TEST_F(LoginSheetTest, TheAccountSheetShowsTheEmailOrThatNoneIsSet) {
  // A fixture account with an empty password; its token leaves the sheet showing "Email not set".
  cloud.addAccount("anon-0123456789@zeltoapp.com", "");
  client()->setAccessToken(cloud.issueToken("anon-0123456789@zeltoapp.com"));
  auto account = std::dynamic_pointer_cast<TPMyAccountController>(
      TPLoginController::instantiateScene("TPMyAccountController"));
  presenter->presentViewControllerAsSheet(account);
  settle();
  EXPECT_EQ(account->usernameTextField()->stringValue(), "Email not set");

  signIn("ann@example.com");
  // The sheet reads the shared user, so it is filled from the last fetch before update().
  TDUser::sharedInstance()->fillWithDictionary(client()->lastFetchedUser());
  account->update();
  EXPECT_EQ(account->usernameTextField()->stringValue(), "ann@example.com");
  account->editAccountButton()->performClick(nullptr);
  settle([&] { return !opened.empty(); });
  ASSERT_EQ(opened.size(), 1u);
  // The opened link carries the fixture's one-time token in its t parameter.
  EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:9/app/#/settings/personal/account?t=once-")) << opened[0];
}

}  // namespace
}  // namespace zelto::test
