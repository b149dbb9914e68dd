// The game backend under /v1/api/ and the pictures under /media/, registered on a router.
#pragma once

#include <memory>
#include <string>

namespace server {
namespace rooms {
class MatchLedger;
}

class AttemptLimiter;
class Leaderboards;
class LoginLimiter;
class Router;
class Store;
class TokenService;
struct ServerConfig;

class ApiService {
  public:
    // publicUrl is the base of picture addresses ("http://127.0.0.1:8480"). Seeds the catalogue
    // from config.assets on the first start and loads the pictures into memory; throws
    // std::runtime_error when the assets cannot be read.
    ApiService(Store& store, const TokenService& tokens, const ServerConfig& config,
               std::string publicUrl);
    ~ApiService();
    ApiService(const ApiService&) = delete;
    ApiService& operator=(const ApiService&) = delete;

    void registerRoutes(Router& router);
    // The room and chat services' ledger on this backend's store; it lives as long as this.
    std::shared_ptr<rooms::MatchLedger> ledger();

    // Cluster mode: the in-memory leaderboards, told of other nodes' commits, and the limiter the
    // nodes share in place of this process's own (which stays as its fallback).
    Leaderboards& leaderboards();
    LoginLimiter& localLimiter();
    void useSharedLimiter(AttemptLimiter& limiter);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
