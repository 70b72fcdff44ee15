#pragma once
// LobbyAudioController: the lobby scene applies the stored sound choice and plays its click.
#include "platform/engine/engine.h"
#include "platform/render/audio_source.h"

#include <memory>

namespace game {

class LobbyAudioController : public engine::Component {
public:
    engine::Ref<engine::AudioSource> LobbyAudio;
    std::shared_ptr<engine::AudioClip> ButtonClickAudios;

    void onStart() override;
    void ButtonSesAc();

    static void bind(engine::TypeBuilder<LobbyAudioController>& t);
};

} // namespace game
