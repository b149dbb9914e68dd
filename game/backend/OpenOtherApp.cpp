// The hand-off, look-up and sign-in of the launch screen.
#include "game/backend/OpenOtherApp.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/store.h"
#include "game/backend/AuthSession.h"
#include "game/backend/CatalogueLoad.h"
#include "game/backend/LaunchData.h"
#include "game/backend/UserRecords.h"
#include "game/model/ServerStatics.h"

namespace game {

namespace {

std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        pieces.push_back(text.substr(start, at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

}  // namespace

std::optional<std::string> EmployeeIdFromLaunchUrl(const std::string& url) {
    std::vector<std::string> query = Split(url, '?');
    if (query.size() < 2)
        return std::nullopt;
    std::vector<std::string> pair = Split(query[1], '=');
    if (pair.size() < 2)
        return std::nullopt;
    return pair[1];
}

std::pair<std::string, std::string> SplitSignedHandOff(const std::string& value) {
    // "<code>.<expiry>.<signature>": a plain code, decimal digits, 64 lower-case hex digits.
    const std::size_t first = value.find('.');
    const std::size_t second = first == std::string::npos ? first : value.find('.', first + 1);
    auto all = [&](std::size_t from, std::size_t to, auto pred) {
        return from < to && std::all_of(value.begin() + static_cast<std::ptrdiff_t>(from),
                                        value.begin() + static_cast<std::ptrdiff_t>(to), pred);
    };
    const bool shaped =
        second != std::string::npos && first <= 64 &&
        all(0, first,
            [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
            }) &&
        second - first - 1 <= 12 &&
        all(first + 1, second, [](char c) { return c >= '0' && c <= '9'; }) &&
        value.size() - second - 1 == 64 && all(second + 1, value.size(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
        });
    if (!shaped) {
        return {value, ""};
    }
    return {value.substr(0, first), value};
}

void OpenOtherApp::on_start() {
    // The hand-off is read on the launch screen's first frame rather than inside its builder,
    // so that opening the menu scene at once never happens in the middle of building this one.
    ReadHandOff();
}

void OpenOtherApp::on_destroy() {
    lookUp_.cancel();
}

void OpenOtherApp::ReadHandOff() {
    LaunchHandOff handOff = LaunchData::Reader().Read();
    if (handOff.kind == LaunchHandOff::Kind::LaunchUrl) {
        std::string url = handOff.text.value_or("");
        if (url.empty()) {
            EnterGuestMode();
            return;
        }
        text = url;
        std::optional<std::string> id = EmployeeIdFromLaunchUrl(url);
        if (!id) {
            engine::log_error("Launch URL without an employee identifier: " + url);
            ShowProblem(kNoIdentifier);
            return;
        }
        auto [employee, handOff] = SplitSignedHandOff(*id);
        GetEmployeeDetail(employee, handOff);
        return;
    }
    if (!handOff.text) {
        EnterGuestMode();
        return;
    }
    text = *handOff.text;
    IntentDataClass intent;
    if (!engine::json::read(text, intent)) {
        engine::log_error("The hand-off gameInitData is not a JSON object: " + text);
        ShowProblem(kBadHandOff);
        return;
    }
    if (intent.HandOff.empty()) {
        auto [employee, handOff] = SplitSignedHandOff(intent.EmployeeId);
        GetEmployeeDetail(employee, handOff);
        return;
    }
    GetEmployeeDetail(intent.EmployeeId, intent.HandOff);
}

void OpenOtherApp::OnButtonClicked(const engine::Text& loginId) {
    GetEmployeeDetail(loginId.text());
}

void OpenOtherApp::EnterGuestMode() {
    AuthSession::ins().Reset();
    engine::store().set_text(ServerStatics::USER_DATA, "");
    engine::store().set_int(ServerStatics::GUEST, 1);
    OpenMenu();
}

void OpenOtherApp::GetEmployeeDetail(const std::string& id, const std::string& handOff) {
    engine::WebClient* web = engine::WebClient::current();
    if (!web) {
        engine::log_error(id + ": Error: no web client");
        ShowProblem(kLookUpFailed);
        return;
    }
    // The identifier goes out as one percent-encoded path segment, so that no hand-off can
    // change which path of the operator's API is asked.
    std::string url = ServerStatics::SERVER_QUORVEL_API_BASE_URL +
                      ServerStatics::GET_EMPLOYEE_DETAIL + engine::percent_encode(id);
    engine::Ref<OpenOtherApp> self(this);
    lookUp_ = web->get(url, {"GetEmployeeDetail", {}}, [self](const engine::WebResponse& r) {
        if (OpenOtherApp* me = self.get())
            me->OnEmployeeDetail(r);
    });
    // The game backend's sign-in needs only the identifier, so it goes out beside the look-up
    // rather than one round trip later; the menu opens once both are in. A look-up that fails
    // or finds nobody drops the sign-in with its token.
    lookedUp_ = false;
    signedIn_.reset();
    AuthSession::ins().Reset();
    AuthSession::ins().SetEmployeeId(id);
    AuthSession::ins().SetHandOff(handOff);
    SignIn();
}

void OpenOtherApp::OnEmployeeDetail(const engine::WebResponse& r) {
    std::string url = lookUp_.url();
    std::string pageName = url.substr(url.rfind('/') + 1);
    if (r.outcome == engine::WebOutcome::ProtocolError) {
        engine::log_error(pageName + ": HTTP Error: " + r.error);
        ShowProblem(kLookUpFailed);
        return;
    }
    if (r.outcome != engine::WebOutcome::Success) {
        engine::log_error(pageName + ": Error: " + r.error);
        ShowProblem(kLookUpFailed);
        return;
    }
    engine::debug_log(pageName + ":\nReceived: " + r.body);
    UserDetail detail;
    if (!engine::json::read(r.body, detail)) {
        engine::log_error(pageName + ": Error: the reply is not a JSON object");
        ShowProblem(kLookUpFailed);
        return;
    }
    if (detail.data.emp_code.empty()) {
        AuthSession::ins().Reset();
        if (appText)
            appText->set_text(kUserNotFound);
        if (guestButton)
            guestButton->set_active(true);
        return;
    }
    if (appText)
        appText->set_text(kLoginSuccess);
    engine::store().set_text(ServerStatics::USER_DATA, engine::json::write(detail.data));
    DealershipBrandsReply brands;
    engine::json::read(r.body, brands);
    AuthSession::ins().SetDealershipBrands(std::move(brands.data.Dealership.brands));
    engine::store().set_int(ServerStatics::GUEST, 0);
    lookedUp_ = true;
    Proceed();
}

void OpenOtherApp::SignIn() {
    engine::Ref<OpenOtherApp> self(this);
    AuthSession::ins().SignIn([self](bool ok) {
        if (OpenOtherApp* me = self.get()) {
            me->signedIn_ = ok;
            me->Proceed();
        }
    });
}

void OpenOtherApp::Proceed() {
    if (!lookedUp_ || !signedIn_)
        return;
    // The menu opens whether or not the sign-in succeeded (without a token the public screens
    // still work and the pipeline signs in again when asked), except when the server refuses for
    // now: then the screen says so and tries again when asked to, rather than opening a menu that
    // looks signed in but is not.
    const auto& refusal = AuthSession::ins().LastRefusal();
    if (*signedIn_ || !refusal) {
        PrefetchCardList();
        OpenMenu();
        return;
    }
    if (appText)
        appText->set_text(refusal->message);
    engine::Ref<OpenOtherApp> self(this);
    call_after(static_cast<float>(refusal->retryAfterSeconds), [self] {
        if (OpenOtherApp* again = self.get()) {
            if (again->appText)
                again->appText->set_text(kSigningIn);
            again->signedIn_.reset();
            again->SignIn();
        }
    });
}

void OpenOtherApp::ShowProblem(const std::string& message) {
    AuthSession::ins().Reset();
    if (appText)
        appText->set_text(message);
    if (guestButton)
        guestButton->set_active(true);
}

void OpenOtherApp::OpenMenu() {
    // Always from a later frame's routine step: a scene load outside a frame happens at once,
    // and would destroy the button whose press (from the driver) asked for it mid-call.
    call_after(0, [this] { engine().load_scene("MenuScene"); });
}

}  // namespace game
