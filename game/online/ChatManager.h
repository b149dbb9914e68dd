// ChatManager: the signed-in player's connection to the chat service for the whole run. It sends
// the match controller's invitations, turns private messages from others into invitation rows
// with a badge that counts them, and joins an invitation's room when the player accepts it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/multicast.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "game/online/ReconnectBackoff.h"
#include "net/chat_client.h"

namespace game {

class GameInviteItem;

class ChatManager : public engine::Behaviour, public net::ChatListener {
  public:
    static ChatManager* ins;

    std::unique_ptr<net::ChatClient> chatClient;
    int notificationCounter = 0;
    std::string userID;
    std::string roomName;
    std::uint64_t lastId = 0;

    // One received invitation: what its row shows, and the room it names when it has the form
    // of the game's invitations ("... Group#<room>").
    struct Invitation {
        std::string text;
        std::optional<std::string> room;
        engine::Ref<GameInviteItem> row;
    };
    // The rows' invitations, newest first, as the list shows them.
    const std::vector<std::shared_ptr<Invitation>>& Invitations() const { return invitations_; }

    void on_create() override;
    void on_start() override;
    void on_destroy() override;
    void on_update() override;

    // Connects when a user is signed in (never in guest mode).
    void InitialiseChat();
    // Keeps the invitation and sends it once this device's new room is joined, so that the
    // invited player never finds the room missing.
    void SendInvitation(const std::string& opponentId, const std::string& message);
    // The device's own room is joined: the waiting invitation leaves now.
    void OnOwnRoomJoined();
    void SetNotificationCount();
    void ClearNotificationIcon();
    void DisplayInvitesItem(const std::string& message);
    // An invitation from the user the chat service names as its sender: the row shows the
    // sender's name from the directory, never a name written in the text, and the room must be
    // the sender's own (its name begins with the sender's id).
    void DisplayInvitesItem(const std::string& message, const std::string& from,
                            const std::string& fromName);
    // The list keeps the newest this many invitations; an older one's row goes.
    static constexpr std::size_t kMaxInvitations = 20;
    // The text an invitation row shows for a message from a sender of that name.
    static std::string ShownText(const std::string& message, const std::string& senderName);
    // The row's accept: asks "Accept Invitation?"; YES joins the room once, NO forgets it.
    void AcceptInvitation(const std::shared_ptr<Invitation>& invitation);
    void OnAcceptInvitation();
    // What the accept button of the invitation row at index (0 the newest) does.
    bool PressAccept(std::size_t index);
    // The row's dismiss: the row goes.
    void RemoveInvitation(const std::shared_ptr<Invitation>& invitation);

    // Whether text has the form of the game's invitations; gives the room it names.
    static std::optional<std::string> RoomOfInvitation(const std::string& text);

    bool Connected() const { return chatClient && chatClient->isConnected(); }
    // Attempts since the last successful connect, and the delay before the next one.
    int ReconnectTries() const { return backoff_.Tries(); }
    double NextReconnectDelay() const { return nextDelay_; }

    // The chat service's notifications.
    void onConnected() override;
    void onDisconnected(net::DisconnectCause cause) override;
    void onPrivateMessage(const net::PrivateMessage& message) override;
    void onSent(std::uint64_t seq, bool delivered) override;
    void onError(std::int32_t code, const std::string& message) override;

  private:
    void ScheduleReconnect();
    engine::Routine ReconnectLater(double seconds);
    void DropConfirm();

    struct Pending {
        std::string to;
        std::string text;
    };
    std::optional<Pending> pending_;
    std::vector<std::shared_ptr<Invitation>> invitations_;
    ReconnectBackoff backoff_;
    double nextDelay_ = 0;
    bool reconnectScheduled_ = false;
    // A refused token is renewed once per run of failures, then the back-off goes on.
    bool renewedToken_ = false;
    bool stopping_ = false;
    std::minstd_rand jitter_{std::random_device{}()};
    engine::CallbackId confirmSub_ = 0;
    engine::CallbackId cancelSub_ = 0;
};

}  // namespace game
