// The room service's connection for an online match and its reactions to the service.
#include "game/online/RoomManager.h"

#include <algorithm>
#include <cctype>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AuthSession.h"
#include "game/backend/UserProfileManager.h"
#include "game/core/Letters.h"
#include "game/match/GamePlayManager.h"
#include "game/match/MatchRandom.h"
#include "game/match/TimerManager.h"
#include "game/model/ServerStatics.h"
#include "game/online/SenderReciver.h"
#include "game/shell/MessageBox.h"
#include "game/shell/MyDebug.h"
#include "game/shell/UIManager.h"

namespace game {

// Carries one device through an online match's link to the room service. ConnectToServer opens the
// link and onConnected asks for the lobby; onLobbyJoined then either joins a named room or runs
// the invite callback, and onRoomJoined and onPlayerEntered hand over to the match controller. The
// client is serviced once per frame from on_update and reports back through the on... methods.
// linkActive_ and quietDisconnects_ tie the two directions together: they let onDisconnected tell
// a disconnect this object asked for quietly from one that must end the match.
RoomManager* RoomManager::ins = nullptr;

namespace {

void ShowLoading(bool value) {
    if (UIManager::ins) {
        UIManager::ins->ShowHideLoading(value);
    }
}

}  // namespace

void RoomManager::on_create() {
    ins = this;
    net::ClientSettings settings;
    settings.caFile = ServerStatics::CA_FILE;
    client_ = std::make_unique<net::RoomClient>(static_cast<net::RoomListener*>(this), settings);
}

void RoomManager::on_destroy() {
    if (MessageBox::Ins()) {
        MessageBox::Ins()->OnOkClicked.remove(homeSub_);
    }
    // Nothing more is reported to a scene that is going away.
    client_->setListener(nullptr);
    client_->disconnect();
    if (ins == this) {
        ins = nullptr;
    }
}

void RoomManager::on_update() {
    client_->service();
    UpdateRoomText();
    if (UIManager* ui = UIManager::ins; ui && ui->reconnectingNote) {
        // The note shows only while a lost link is being resumed from inside a room; a resume in
        // the lobby stays silent. The active flag is written only when it changes, not on every
        // frame.
        const bool show = client_->isResuming() && client_->inRoom();
        if (ui->reconnectingNote->active_self() != show) {
            ui->reconnectingNote->set_active(show);
        }
    }
}

void RoomManager::on_pause(bool paused) {
    // A device in the background cannot keep its turn; the reported disconnect ends the match.
    if (paused && GamePlayManager::ins && GamePlayManager::ins->gameState == GameState::PLAY &&
        linkActive_) {
        // Calls the client directly instead of DisconnetToServer, so quietDisconnects_ is not
        // raised. The report therefore passes the quiet check in onDisconnected and reaches the
        // match.
        client_->disconnect();
    }
}

void RoomManager::UpdateRoomText() {
    engine::Text* text = roomText.get();
    if (!text) {
        return;
    }
    auto flag = [](bool b) { return b ? "True" : "False"; };
    std::string lines = std::string("Connected: ") + flag(client_->isConnected()) +
                        "\nInLobby: " + flag(client_->inLobby()) +
                        "\nInRoom: " + flag(client_->inRoom());
    if (client_->inRoom()) {
        lines += "\nRoom: " + client_->roomName();
    }
    text->set_text(lines);
}

void RoomManager::ConnectToServer(bool isFroomJoin, const std::string& name) {
    isRoomForceJoin = isFroomJoin;
    joiningRoomName = name;
    // A room's name is its creator's user id and six more characters. Both devices know that id
    // before they connect (the inviting device is the creator), so the link carries it to the
    // front, which sends every link of the room to the node that holds it.
    const std::string routeKey =
        !isFroomJoin ? GetMyId() : (name.size() > 6 ? name.substr(0, name.size() - 6) : name);
    ShowLoading(true);
    DisconnetToServer();
    std::string nick = MatchSeams::UserName();
    client_->connect(ServerStatics::RoutedUrl(ServerStatics::ROOM_SERVER_URL, "room", routeKey),
                     ServerStatics::ROOM_APP_ID, ServerStatics::APP_VERSION, nick,
                     AuthSession::ins().Token());
    linkActive_ = true;
}

void RoomManager::DisconnetToServer() {
    if (!linkActive_) {
        return;
    }
    // The count goes up before the disconnect, so the report finds it even if it arrives during
    // the call. Each counted disconnect is used up by one report. The linkActive_ check above
    // keeps a second call from adding a count that no report would take away, which would later
    // swallow a real loss.
    ++quietDisconnects_;
    linkActive_ = false;
    client_->disconnect();
}

std::string RoomManager::GenerateRoomName() const {
    // Six distinct letters and digits: the first six of the 62 shuffled as the deal shuffles.
    std::vector<char> symbols;
    for (char c = 'A'; c <= 'Z'; ++c) {
        symbols.push_back(c);
    }
    for (char c = 'a'; c <= 'z'; ++c) {
        symbols.push_back(c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        symbols.push_back(c);
    }
    TableRandom random;
    ShuffleByKeys(symbols, random);
    return GetMyId() + std::string(symbols.begin(), symbols.begin() + 6);
}

net::RoomOptions RoomManager::RoomOpts() {
    net::RoomOptions o;
    o.visible = false;
    o.open = true;
    o.maxPlayers = 2;
    return o;
}

// roomName is set before the request goes out, so GetRoomName already gives the new name while the
// room is still being created. It is not changed by JoinRoom, so on a joining device it does not
// name the joined room.
void RoomManager::CreateRoom(const std::string& targetUserId) {
    roomName = GenerateRoomName();
    net::RoomOptions options = RoomOpts();
    options.expectedUsers = {targetUserId};
    client_->createOrJoin(roomName, options);
}

void RoomManager::JoinRoom(const std::string& name) {
    client_->join(name);
}

void RoomManager::CloseRoom() {
    client_->setOpen(false);
}

bool RoomManager::IsMasterClient() const {
    return client_->isMasterClient();
}

bool RoomManager::InRoom() const {
    return client_->inRoom();
}

int RoomManager::TotalPlayerInRoom() const {
    return client_->playerCount();
}

std::string RoomManager::GetMyName() const {
    // The room service names its players from the directory; this device's own entry carries
    // the name the other device sees, so both tables show the same names.
    const std::string me = GetMyId();
    for (const net::PlayerInfo& p : client_->players()) {
        if (p.userId == me) {
            return UpperCase(p.nick);
        }
    }
    return UpperCase(client_->nick());
}

std::string RoomManager::GetMyId() const {
    // The service took the id from the token; before the welcome it is the profile's.
    if (!client_->userId().empty()) {
        return client_->userId();
    }
    return UserProfileManager::ins ? UserProfileManager::ins->GetUserId() : std::string();
}

std::string RoomManager::GetOppnentName() const {
    const std::string me = GetMyId();
    for (const net::PlayerInfo& p : client_->players()) {
        if (p.userId != me) {
            return UpperCase(p.nick);
        }
    }
    return {};
}

std::string RoomManager::GetOppnentId() const {
    const std::string me = GetMyId();
    for (const net::PlayerInfo& p : client_->players()) {
        if (p.userId != me) {
            return p.userId;
        }
    }
    return {};
}

PlayerData RoomManager::GetMyPlayerData() const {
    return {GetMyId(), GetMyName()};
}

PlayerData RoomManager::GetOpponentPlayerData() const {
    return {GetOppnentId(), GetOppnentName()};
}

double RoomManager::SharedTime() const {
    return client_->serverTime();
}

void RoomManager::SetRoomProperties(const std::map<std::string, PropertyValue>& properties) {
    net::Props changes;
    for (const auto& [key, value] : properties) {
        if (const double* d = std::get_if<double>(&value)) {
            changes.emplace_back(key, *d);
        } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
            changes.emplace_back(key, *i);
        } else {
            changes.emplace_back(key, std::get<bool>(value));
        }
    }
    client_->setProps(changes);
}

bool RoomManager::SendRpc(const std::string& method, const net::Args& args) {
    return client_->inRoom() && client_->rpc(method, args);
}

// ---- The room service's notifications ----

void RoomManager::onConnected() {
    MyDebug::Log("RoomManager: connected");
    if (!client_->inLobby()) {
        client_->joinLobby();
    }
}

void RoomManager::onLobbyJoined() {
    MyDebug::Log("RoomManager: lobby joined");
    // The joining side keeps the loading overlay up, since the room is still to come; onRoomJoined
    // or onJoinFailed hides it. The inviting side has reached its goal for now, so the overlay
    // goes at once.
    if (isRoomForceJoin) {
        JoinRoom(joiningRoomName);
    } else if (OnLobbyJoinedToInvite) {
        ShowLoading(false);
        OnLobbyJoinedToInvite();
    } else {
        ShowLoading(false);
    }
}

void RoomManager::onRoomJoined() {
    MyDebug::Log("RoomManager: room joined " + client_->roomName());
    ShowLoading(false);
    // A room joined from an invitation must be its inviter's: the room's first player is the
    // one whose id begins its name.
    if (isRoomForceJoin && joiningRoomName.size() > 6 && client_->playerCount() >= 1 &&
        client_->players().front().userId !=
            joiningRoomName.substr(0, joiningRoomName.size() - 6)) {
        engine::log_error("RoomManager: the invitation's room " + joiningRoomName +
                          " is not its inviter's; leaving it");
        client_->leave();
        if (MessageBox* box = MessageBox::Ins()) {
            box->OnOkClicked.clear();
            box->Show("This invitation's room is not the inviter's.", MsgType::OKONLY, 1, {});
            box->setOkText("CLOSE");
        }
        return;
    }
    if (client_->playerCount() == 1) {
        if (GamePlayManager::ins) {
            GamePlayManager::ins->OnConnctAndRoomJoined();
        }
        if (OnOwnRoomJoined) {
            OnOwnRoomJoined();
        }
    }
}

void RoomManager::onJoinFailed(std::int32_t code, const std::string& message) {
    engine::log("RoomManager: join failed " + std::to_string(code) + " " + message);
    ShowLoading(false);
    if (MessageBox* box = MessageBox::Ins()) {
        // Drops the handlers left by earlier uses of the shared box, so that CLOSE only closes it
        // and cannot run, for example, the return home added by onDisconnected.
        box->OnOkClicked.clear();
        box->Show(message, MsgType::OKONLY, 1, {});
        box->setOkText("CLOSE");
    }
}

void RoomManager::onPlayerEntered(const net::PlayerInfo& player) {
    MyDebug::Log("RoomManager: player entered " + player.userId);
    // Both places must be filled, and only the master client goes on, so that one device and not
    // both starts the match.
    if (client_->inRoom() && client_->playerCount() == 2 && IsMasterClient() &&
        GamePlayManager::ins) {
        GamePlayManager::ins->OnBothPlayerJoined();
    }
}

void RoomManager::onPlayerLeft(const net::PlayerInfo& player) {
    MyDebug::Log("RoomManager: player left " + player.userId);
    if (!OnPlayerLeft.empty()) {
        OnPlayerLeft.invoke(client_->playerCount());
    }
}

std::optional<std::int64_t> RoomManager::MatchSeed() const {
    for (const auto& [key, value] : client_->roomProps()) {
        if (key == "seed" && std::holds_alternative<std::int32_t>(value))
            return std::get<std::int32_t>(value);
    }
    return std::nullopt;
}

void RoomManager::onPropsChanged(const net::Props& changes) {
    std::map<std::string, PropertyValue> changed;
    for (const auto& [key, value] : changes) {
        // A number may come as an integer: the wire packs a whole-numbered double compactly.
        if (const double* d = std::get_if<double>(&value)) {
            changed[key] = *d;
        } else if (const std::int32_t* i = std::get_if<std::int32_t>(&value)) {
            changed[key] = static_cast<double>(*i);
        } else if (const bool* b = std::get_if<bool>(&value)) {
            changed[key] = *b;
        }
    }
    if (TimerManager::ins) {
        TimerManager::ins->OnRoomPropertiesUpdate(changed);
    }
    // The end of a match on time goes in line with the match messages sent before it. Its two
    // counts are written in one update.
    auto user = changed.find(GamePlayManager::MatchEndUserProp);
    auto opponent = changed.find(GamePlayManager::MatchEndOpponentProp);
    if (user != changed.end() && opponent != changed.end() && SenderReciver::ins) {
        const double* a = std::get_if<double>(&user->second);
        const double* b = std::get_if<double>(&opponent->second);
        SenderReciver::ins->ReceiveMatchEnd(a ? *a : -1, b ? *b : -1);
    }
    auto broken = changed.find(GamePlayManager::MatchBrokenProp);
    if (broken != changed.end() && std::holds_alternative<bool>(broken->second) &&
        std::get<bool>(broken->second) && GamePlayManager::ins) {
        GamePlayManager::ins->OnMatchBrokenByOther();
    }
}

void RoomManager::onRpc(std::int32_t, const std::string& method, const net::Args& args) {
    if (SenderReciver::ins) {
        SenderReciver::ins->Receive(method, args);
    }
}

// A refused operation is only logged; the link, the room and the match state stay as they are.
void RoomManager::onError(std::int32_t code, const std::string& message) {
    engine::log_error("RoomManager: the room service refused an operation (" +
                      std::to_string(code) + "): " + message);
}

void RoomManager::onDisconnected(net::DisconnectCause cause) {
    linkActive_ = false;
    lastCause_ = std::string(net::causeName(cause));
    // A quiet disconnect ends here: whoever asked for it already handles what follows, and running
    // the exit again would interfere with a connection that is replacing the old one.
    if (quietDisconnects_ > 0) {
        --quietDisconnects_;
        MyDebug::Log("RoomManager: disconnected as asked (" + lastCause_ + ")");
        return;
    }
    engine::log("RoomManager: disconnected (" + lastCause_ + ")");
    GamePlayManager* gm = GamePlayManager::ins;
    switch (cause) {
        case net::DisconnectCause::None:
            return;
        case net::DisconnectCause::ClientTimeout:
        // A timeout or this device's own disconnect, such as the one from on_pause, leaves the
        // match directly, without asking the player. Other causes stop the match and wait for
        // HOME.
        case net::DisconnectCause::DisconnectByClient:
            if (gm) {
                gm->OnExitGame();
            }
            return;
        default:
            break;
    }
    if (gm) {
        gm->StopOnlineMatch();
    }
    ShowLoading(false);
    if (MessageBox* box = MessageBox::Ins()) {
        // A handler from an earlier disconnect is removed before a new one is added, so one press
        // does not run the return home twice.
        box->OnOkClicked.remove(homeSub_);
        box->Show("Server disconnected!\n Reason:" + lastCause_ + "\n Please return home",
                  MsgType::OKONLY, 1, {});
        box->setOkText("HOME");
        homeSub_ = box->OnOkClicked.add([this] { OnHomeBtnClicked(); });
    }
}

void RoomManager::OnHomeBtnClicked() {
    if (MessageBox::Ins()) {
        MessageBox::Ins()->OnOkClicked.remove(homeSub_);
    }
    homeSub_ = 0;
    if (GamePlayManager::ins) {
        GamePlayManager::ins->OnExitGame();
    }
}

}  // namespace game
