#pragma once
// The online mode's wire vocabulary: the remote calls its scripts receive, by component type,
// and the templates a client creates. The game's clients, the server carcity starts inside
// itself and carcity-server all check traffic against it.
#include "platform/network/vocabulary.h"

#include <memory>

namespace game::online {

std::shared_ptr<const network::Vocabulary> vocabulary();

} // namespace game::online
