// The store the game uses (both builds).
#include "engine/store.h"

namespace engine {
namespace {

std::unique_ptr<Store> g_store;

}  // namespace

Store& store() {
    if (!g_store)
        g_store = Store::in_memory();
    return *g_store;
}

void set_store(std::unique_ptr<Store> s) {
    g_store = std::move(s);
}

}  // namespace engine
