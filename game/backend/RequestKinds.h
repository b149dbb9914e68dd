// The request kinds of the backend pipeline as one table: each kind's method, service, path and
// whether it carries the token. Every kind runs through the one request object that reads its row.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "game/backend/Api_Call.h"

namespace game {

struct RequestKind {
    enum class Method { Get, PostForm };
    enum class Service { GameBackend, Operator };

    ApiRequestType type;
    std::string_view name;  // the kind's name in the log and the journal
    Method method;
    Service service;
    const std::string* path;  // a path of ServerStatics, appended to the service's base
    bool token;               // carries "Authorization: Bearer <token>" while signed in
    bool sendsForm;           // false: the body is empty whatever form the caller hands over

    // The service's base followed by the path, as it stands now (the bases are settings).
    std::string Address() const;
};

// Every kind, in the order of ApiRequestType.
std::span<const RequestKind> RequestKinds();
const RequestKind& KindOf(ApiRequestType type);

// The one request object: its Call sends the transfer its kind's row describes, and its
// ResponseCallback and EndCallback do nothing.
class KindCall : public Api_Call {
  public:
    explicit KindCall(const RequestKind& kind) : kind_(kind) {}
    void Call(const std::optional<engine::WebForm>& form) override;
    void ResponseCallback() override {}
    void EndCallback() override {}
    bool CarriesToken() const override { return kind_.token; }

  private:
    const RequestKind& kind_;
};

}  // namespace game
