// The chat connection, its back-off, and the invitations that come and go through it.
#include "game/online/ChatManager.h"

#include <cctype>

#include "engine/engine.h"
#include "engine/log.h"
#include "game/backend/AuthSession.h"
#include "game/backend/GuestManager.h"
#include "game/backend/UserProfileManager.h"
#include "game/model/MatchSeams.h"
#include "game/model/ServerStatics.h"
#include "game/online/GameInviteItem.h"
#include "game/shell/AudioManager.h"
#include "game/shell/MessageBox.h"
#include "game/shell/UIManager.h"

namespace game {

// Keeps a chat connection for the signed-in user and carries invitations both ways. on_update
// services the client, which reports back through the on... callbacks; a lost link goes through
// ScheduleReconnect to InitialiseChat, which builds a new client. An outgoing invitation waits in
// pending_ until OnOwnRoomJoined can send it. An incoming one becomes a record in invitations_
// with a row on screen, and accepting it asks in the message box before joining the room.
ChatManager* ChatManager::ins = nullptr;

namespace {

constexpr const char* kNoRoomMessage =
    "This invitation cannot be used: it does not name a game to join.";

// A guest login counts as signed out even if user details are present. InitialiseChat relies on
// the second test when it uses UserProfileManager::ins unchecked.
bool SignedIn() {
    if (GuestManager::ins && GuestManager::ins->guestLogin)
        return false;
    return UserProfileManager::ins && UserProfileManager::ins->GetUserDetail().has_value();
}

// The list's notice that there are no invitations.
void ShowEmptyNotice(bool value) {
    engine::Object* screen = UIManager::ins ? UIManager::ins->invitationsContainer.get() : nullptr;
    if (engine::Object* empty = screen ? screen->find("Empty") : nullptr)
        empty->set_active(value);
}

}  // namespace

void ChatManager::on_create() {
    if (ins != nullptr && ins != this) {
        object().destroy();
        return;
    }
    ins = this;
    object().keep_across_scenes();
}

void ChatManager::on_start() {
    InitialiseChat();
}

void ChatManager::on_destroy() {
    if (ins != this)
        return;
    stopping_ = true;
    DropConfirm();
    if (chatClient) {
        chatClient->setListener(nullptr);
        chatClient->disconnect();
    }
    ins = nullptr;
}

void ChatManager::on_update() {
    if (chatClient)
        chatClient->service();
}

void ChatManager::InitialiseChat() {
    if (!SignedIn())
        return;
    userID = UserProfileManager::ins->GetUserId();
    if (chatClient) {
        // The old client reports nothing more; its link is closed with it.
        chatClient->setListener(nullptr);
        chatClient->disconnect();
    }
    net::ClientSettings settings;
    settings.caFile = ServerStatics::CA_FILE;
    chatClient = std::make_unique<net::ChatClient>(this, settings);
    // The service takes the user id from the token, so nobody can read another's invitations.
    // The user's id in the address lets a cluster's front keep the user's chat links on one
    // node, where a lost link resumes.
    chatClient->connect(ServerStatics::RoutedUrl(ServerStatics::CHAT_SERVER_URL, "user", userID),
                        ServerStatics::CHAT_APP_ID, ServerStatics::APP_VERSION,
                        AuthSession::ins().Token());
}

void ChatManager::onConnected() {
    engine::debug_log("Chat: connected as " + userID);
    // A successful connection starts the delays over and allows one token renewal again.
    backoff_.Reset();
    renewedToken_ = false;
    // An invitation whose room was joined while the link was down goes now.
    if (pending_ && MatchSeams::room && MatchSeams::room->InRoom())
        OnOwnRoomJoined();
}

void ChatManager::onDisconnected(net::DisconnectCause cause) {
    engine::log("Chat: disconnected");
    engine::log("Chat: cause " + std::string(net::causeName(cause)));
    // A link closed on purpose is not reopened.
    if (stopping_ || cause == net::DisconnectCause::DisconnectByClient)
        return;
    // renewedToken_ limits this to one sign-in between successful connections; if the new token is
    // refused too, the ordinary back-off takes over.
    if (cause == net::DisconnectCause::AuthenticationFailed && !renewedToken_ &&
        AuthSession::ins().CanSignIn()) {
        // An expired token: sign in again once through the hand-off's identifier, then retry.
        renewedToken_ = true;
        AuthSession::ins().DropToken();
        engine::Ref<ChatManager> self = this;
        // The sign-in result is ignored on purpose of the retry: success or failure, the next
        // attempt is scheduled, provided the manager still exists when the answer comes.
        AuthSession::ins().SignIn([self](bool) {
            if (self)
                self->ScheduleReconnect();
        });
        return;
    }
    ScheduleReconnect();
}

void ChatManager::ScheduleReconnect() {
    // One retry at a time: further calls are dropped until the waiting routine wakes.
    if (reconnectScheduled_ || stopping_)
        return;
    reconnectScheduled_ = true;
    nextDelay_ = backoff_.Next(std::uniform_real_distribution<double>(0.0, 1.0)(jitter_));
    engine::log("Chat: reconnecting in " + std::to_string(nextDelay_) + " s");
    start_routine(ReconnectLater(nextDelay_));
}

engine::Routine ChatManager::ReconnectLater(double seconds) {
    co_await engine::WaitSeconds(seconds);
    // Cleared before the attempt, since a failure reported while connecting could otherwise not
    // schedule the next one.
    reconnectScheduled_ = false;
    InitialiseChat();
}

// Nothing is sent yet, because the invited player needs a room to join. There is one slot, so a
// second invitation replaces one still waiting.
void ChatManager::SendInvitation(const std::string& opponentId, const std::string& message) {
    pending_ = Pending{opponentId, message};
}

void ChatManager::OnOwnRoomJoined() {
    if (!pending_)
        return;
    // A result of 0 counts as not sent. pending_ is then kept, and onConnected tries again if the
    // room is still joined.
    if (!chatClient || chatClient->sendPrivate(pending_->to, pending_->text) == 0) {
        engine::log_error("Chat: the invitation to " + pending_->to +
                          " waits for the chat connection");
        return;
    }
    engine::debug_log("Chat: invitation sent to " + pending_->to);
    pending_.reset();
}

// Only logged: pending_ was emptied when the message was handed over, so an undelivered invitation
// is not repeated.
void ChatManager::onSent(std::uint64_t, bool delivered) {
    if (!delivered)
        engine::debug_log("Chat: the invited player is not connected to the chat service");
}

void ChatManager::onError(std::int32_t code, const std::string& message) {
    engine::log_error("Chat: error " + std::to_string(code) + " " + message);
}

void ChatManager::onPrivateMessage(const net::PrivateMessage& message) {
    engine::debug_log("Chat: " + message.channel + " from " + message.from + ": " + message.text);
    if (chatClient) {
        const std::uint64_t number = chatClient->lastMessageNumber(message.channel);
        if (number != lastId) {
            engine::debug_log("Chat: last message number " + std::to_string(number));
            lastId = number;
        }
    }
    if (message.from != userID)
        DisplayInvitesItem(message.text, message.from, message.fromName);
}

// Accepts exactly one "#", directly after "Group", followed by a well-formed room name. "Join my
// Group#12aB3xYz" gives "12aB3xYz"; anything else gives no room.
std::optional<std::string> ChatManager::RoomOfInvitation(const std::string& text) {
    const std::size_t hash = text.find('#');
    if (hash == std::string::npos || text.find('#', hash + 1) != std::string::npos)
        return std::nullopt;
    constexpr std::string_view kTail = "Group";
    // The length test comes first because the subtraction is unsigned: with the "#" at position 3,
    // 3 - 5 would wrap to a huge offset and compare would throw.
    if (hash < kTail.size() || text.compare(hash - kTail.size(), kTail.size(), kTail) != 0)
        return std::nullopt;
    // A room name as the generator makes it: the inviter's numeric id and six distinct letters
    // or digits.
    const std::string room = text.substr(hash + 1);
    if (room.size() < 7)
        return std::nullopt;
    // The last six characters are the random part and the rest is the id: "12aB3xYz" has 8
    // characters, so the id is the first 2.
    const std::size_t idLength = room.size() - 6;
    for (std::size_t i = 0; i < room.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        const auto c = static_cast<unsigned char>(room[i]);
        if (i < idLength ? !std::isdigit(c) : !std::isalnum(c))
            return std::nullopt;
        // The search starts after the id, so a digit of the id may recur in the tail. In
        // "12aB3xYa" the last "a" is first found at 2, not 7, and the name is refused. Case
        // counts: "a" and "A" are distinct.
        if (i >= idLength && room.find(room[i], idLength) != i)
            return std::nullopt;
    }
    return room;
}

namespace {

constexpr std::string_view kInvitedBy = "You were invited to play <b>";

// Where the inviter's name ends in a text of the invitation's form; npos otherwise.
std::size_t InviterNameEnd(const std::string& text) {
    if (text.rfind(kInvitedBy, 0) != 0)
        return std::string::npos;
    return text.find("</b>", kInvitedBy.size());
}

}  // namespace

std::string ChatManager::ShownText(const std::string& message, const std::string& senderName) {
    // The short name, as the inviting device writes its own: the second word of a three-word
    // name, else the first; shown as it stands, never as markup.
    std::vector<std::string> words;
    std::string word;
    for (char c : senderName + " ") {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else if (c != '<' && c != '>') {
            word.push_back(c);
        }
    }
    const std::string name = words.size() >= 3 ? words[1] : (words.empty() ? "" : words[0]);
    const std::string text = message.substr(0, message.find('#'));
    const std::size_t close = InviterNameEnd(text);
    if (close == std::string::npos)
        return text;
    return std::string(kInvitedBy) + name + text.substr(close);
}

void ChatManager::DisplayInvitesItem(const std::string& message) {
    DisplayInvitesItem(message, {}, {});
}

void ChatManager::DisplayInvitesItem(const std::string& message, const std::string& from,
                                     const std::string& fromName) {
    auto invitation = std::make_shared<Invitation>();
    invitation->text = message.substr(0, message.find('#'));
    invitation->room = RoomOfInvitation(message);
    if (!from.empty()) {
        invitation->text = ShownText(message, fromName.empty() ? "Player " + from : fromName);
        // A room joins only from a text of the invitation's form (whose name the row shows from
        // the directory), and only the inviter's own: its name begins with the inviter's id.
        if (invitation->room &&
            (InviterNameEnd(invitation->text) == std::string::npos ||
             invitation->room->compare(0, invitation->room->size() - 6, from) != 0))
            invitation->room.reset();
    }
    while (invitations_.size() >= kMaxInvitations)
        RemoveInvitation(invitations_.back());
    UIManager* ui = UIManager::ins;
    engine::Object* parent = ui ? ui->inviteItemParent.get() : nullptr;
    if (parent && ui->inviteItemTemplate) {
        engine::Object* o = engine::Engine::current().instantiate(ui->inviteItemTemplate, parent);
        o->set_sibling_index(0);
        if (GameInviteItem* row = o->get<GameInviteItem>()) {
            row->SetMessage(invitation->text);
            engine::Ref<ChatManager> self = this;
            std::weak_ptr<Invitation> weak = invitation;
            row->OnInviteItemClicked.add([self, weak] {
                if (auto inv = weak.lock(); inv && self)
                    self->AcceptInvitation(inv);
            });
            row->OnDismissClicked.add([self, weak] {
                if (auto inv = weak.lock(); inv && self)
                    self->RemoveInvitation(inv);
            });
            invitation->row = row;
        }
    }
    invitations_.insert(invitations_.begin(), invitation);
    ShowEmptyNotice(false);
    ++notificationCounter;
    if (ui && ui->notificationIcon)
        ui->notificationIcon->set_active(true);
    AudioManager::PlaySound("Invite");
    SetNotificationCount();
}

void ChatManager::SetNotificationCount() {
    if (UIManager::ins && UIManager::ins->notificationIconText)
        UIManager::ins->notificationIconText->set_text(std::to_string(notificationCounter));
}

// Resets the badge alone; the invitations stay in the list.
void ChatManager::ClearNotificationIcon() {
    if (UIManager::ins && UIManager::ins->notificationIcon)
        UIManager::ins->notificationIcon->set_active(false);
    notificationCounter = 0;
    SetNotificationCount();
}

void ChatManager::AcceptInvitation(const std::shared_ptr<Invitation>& invitation) {
    MessageBox* box = MessageBox::Ins();
    if (!box)
        return;
    // One question at a time: the confirm of a row asked about before is forgotten.
    DropConfirm();
    // The row is shown even for an invitation without a usable room, and the user learns of it
    // here.
    if (!invitation->room) {
        box->Show(kNoRoomMessage, MsgType::OKONLY, 1, {});
        return;
    }
    box->Show("Accept Invitation?", MsgType::OKCANCELBOTH, 1, {});
    box->setOkText("YES");
    box->setCancelText("NO");
    engine::Ref<ChatManager> self = this;
    // Copied, so the answer does not depend on the invitation still being in the list.
    const std::string room = *invitation->room;
    confirmSub_ = box->OnOkClicked.add([self, room] {
        if (!self)
            return;
        // Stored in the member first, because OnAcceptInvitation removes this very subscription
        // and reads the name afterwards.
        self->roomName = room;
        self->OnAcceptInvitation();
    });
    cancelSub_ = box->OnCancelClicked.add([self] {
        if (self)
            self->DropConfirm();
    });
}

void ChatManager::OnAcceptInvitation() {
    // The confirm runs once.
    DropConfirm();
    engine::debug_log("Joining Room ID : " + roomName);
    if (UIManager::ins && UIManager::ins->invitationsContainer)
        UIManager::ins->invitationsContainer->set_active(false);
    if (MatchSeams::room)
        MatchSeams::room->ConnectToServer(true, roomName);
    else
        engine::log_error("ChatManager: no room service is available");
}

// Both handlers go together, as either answer ends the question. One left behind would react to
// the next use of the shared box, and its OK would join the old room.
void ChatManager::DropConfirm() {
    if (MessageBox* box = MessageBox::Ins()) {
        box->OnOkClicked.remove(confirmSub_);
        box->OnCancelClicked.remove(cancelSub_);
    }
    confirmSub_ = 0;
    cancelSub_ = 0;
}

// Index 0 is the newest invitation. True means that the index existed, not that a room was joined:
// the question still has to be answered.
bool ChatManager::PressAccept(std::size_t index) {
    if (index >= invitations_.size())
        return false;
    // What the row's accept button does, whether or not the list is open.
    AcceptInvitation(invitations_[index]);
    return true;
}

// The caller must pass its own shared_ptr, as the row handlers do with their locked copy, and not
// an element of invitations_: the erase drops the list's reference, and the row is read after it.
void ChatManager::RemoveInvitation(const std::shared_ptr<Invitation>& invitation) {
    std::erase(invitations_, invitation);
    if (GameInviteItem* row = invitation->row.get())
        row->object().destroy();
    ShowEmptyNotice(invitations_.empty());
}

}  // namespace game
