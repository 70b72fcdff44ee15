/*
 * Holds the one table of what may cross the wire: remote calls by component type, method name and
 * argument kinds, then the templates players create and those the master client creates. An entry
 * must match its method's signature, as RPCChat does with two strings.
 */
#include "game/online/online_vocabulary.h"

namespace game::online {

std::shared_ptr<const network::Vocabulary> vocabulary() {
    using K = network::NetValue::Kind;
    // Built on the first call and shared by all later ones. C++ runs the initialisation of a local
    // static once even with several threads, and const keeps callers from changing it.
    static const auto table = std::make_shared<const network::Vocabulary>(network::Vocabulary{
        {
            {"GetCarControllerNetlyn", "CaliperColorRPC", {K::Int}},
            {"GetCarControllerNetlyn", "CarBodyColorRPC", {K::Int}},
            {"GetCarControllerNetlyn", "CarGlassColorRPC", {K::Int}},
            {"GetCarControllerNetlyn", "CarNeonColorRPC", {K::Int}},
            {"GetCarControllerNetlyn", "SuspansiyonOnline", {K::Float, K::Float}},
            {"GetCarControllerNetlyn", "CarWhellColorRPC", {K::Int, K::Int}},
            {"GetCarControllerNetlyn", "CarAvatarRPC", {K::Int}},
            {"GetCarControllerNetlyn", "SirenCalistir", {K::Int}},
            {"CarController", "RepairCarOnline", {}},
            {"Chat_Tavik", "RPCChat", {K::String, K::String}},
            {"VKX_NetlynManager", "RPCChat", {K::String, K::String}},
            {"PickUPGameNetlyn", "DestrotObjectsAll", {}},
        },
        // Each player's car, rockets, ramps and reward texts.
        {"Netlyn Vehicles/Car#", "Bullet_Tavik", "Ramp_Tavik", "Money_Gold_Netlyn"},
        // The master client's pickups and speed gates.
        {"Money_Tavik", "Golds_Tavik", "Rocket_Tavik", "Speed_Tavik"},
    });
    return table;
}

} // namespace game::online
