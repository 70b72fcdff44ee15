// A cheater's client of our own network library in a room of real players: what it may not
// create or call never reaches their games.
#include "online_world.h"

#include "game/online/room_chat.h"
#include "platform/engine/registry.h"
#include "platform/network/net_client.h"

using namespace onlinetest;

// Holds the table of remote calls against the game's registered types: the type must exist, have
// the method, and take as many arguments of the same kinds. Renaming a method or changing its
// parameters on one side only makes this fail.
TEST(OnlineVocabulary, EveryRemoteCallIsAMethodOfItsTypeWithTheSameArguments) {
    runtime::GameOptions options;
    options.assetsDir = CARCITY_ASSETS_DIR;
    auto world = runtime::createGameWorld(options);
    for (const network::RemoteCall& call : game::online::vocabulary()->calls) {
        const engine::TypeInfo* type = world->registry().find(call.type);
        // These are assertions, not expectations, because the next lines follow the pointers. The
        // size check below likewise keeps params[i] within range.
        ASSERT_NE(type, nullptr) << call.type;
        const engine::MethodInfo* m = type->method(call.method);
        ASSERT_NE(m, nullptr) << call.type << "." << call.method;
        ASSERT_EQ(m->params.size(), call.args.size()) << call.method;
        for (size_t i = 0; i < call.args.size(); ++i) {
            // Whatever is neither Int nor Float is taken to be a String, so a further kind of
            // network value would need its own branch here.
            const engine::ParamKind want = call.args[i] == network::NetValue::Int     ? engine::ParamKind::Int
                                           : call.args[i] == network::NetValue::Float ? engine::ParamKind::Float
                                                                                      : engine::ParamKind::String;
            EXPECT_EQ(m->params[i].kind, want) << call.method << " argument " << i + 1;
        }
    }
}

TEST_F(OnlineRoom, ACheaterCannotSendEveryoneHomeNorBreakTheChat) {
    Player& ana = inLobby("Ana", 0);
    Player& bora = inLobby("Bora", 1);
    playTogether({&ana, &bora});
    // The cheater aims at a view that really exists in the room, so a refusal cannot be put down
    // to an unknown id.
    const int32_t chatView = ana.world->findComponent<game::Chat_Tavik>()->object().getComponent<network::NetworkView>()->viewId;

    // Counts refused operations, the cheater's only sign that a request was turned down. It is
    // declared before the client that keeps reporting to it, and so outlives it.
    struct Cheater : network::ClientListener {
        int failures = 0;
        void onOperationFailed(network::MsgType, int, const std::string&) override { ++failures; }
    } listener;
    network::NetClient cheat(&listener);
    network::ConnectSettings s;
    s.port = server.port();
    s.serverKey = server.publicKey();
    s.nickname = "Cheat";
    ASSERT_TRUE(cheat.connect(s));
    // The cheater is not one of the fixture's players, so its client is serviced inside the
    // condition, once each time until() checks it.
    auto serviced = [&](const std::function<bool()>& done) {
        return until([&] {
            cheat.service(0);
            return done();
        });
    };
    ASSERT_TRUE(serviced([&] { return cheat.connected(); }));
    cheat.joinRoom("Meet");
    ASSERT_TRUE(serviced([&] { return cheat.inRoom(); }));
    // Five requests follow, and five refusals are awaited: creating the HUD object,
    // ReturnHomeMultiplayer on that object and on the chat, and RPCChat with two numbers and then
    // with a single string.
    network::ObjectInfo hud;
    hud.viewId = cheat.allocateViewId();
    hud.path = "Online/RoomHud";
    cheat.instantiate(hud);
    cheat.rpc(hud.viewId, "ReturnHomeMultiplayer", false, false, {});
    cheat.rpc(chatView, "ReturnHomeMultiplayer", false, false, {});
    cheat.rpc(chatView, "RPCChat", false, true, {int32_t(1), int32_t(2)});
    cheat.rpc(chatView, "RPCChat", false, true, {std::string("Cheat")});
    ASSERT_TRUE(serviced([&] { return listener.failures >= 5; }));
    // The checks below are about things that must not happen, so anything wrongly passed on gets
    // time to arrive first.
    settle(0.5);
    for (Player* p : {&ana, &bora}) {
        EXPECT_EQ(p->world->sceneName(), "MultiplayerMode") << p->net->nickname();
        EXPECT_TRUE(p->net->inRoom()) << p->net->nickname();
        EXPECT_EQ(p->world->takeDataError(), "") << p->net->nickname();
        // The object must not exist in either player's game, even though the cheater had picked an
        // id for it.
        EXPECT_EQ(p->net->view(hud.viewId), nullptr) << p->net->nickname();
    }
}
