#include "services/MusicScript.h"

void MusicScript::describe(platform::Describer<MusicScript>& d) {
    d.value("Musiklaut", &Musiklaut);
    d.field("Mslider", &MusicScript::Mslider);
    d.field("laden", &MusicScript::laden);
    d.operation("Klick", &MusicScript::Klick);
}

void MusicScript::awake() { Audioplayer = &platform::musicPlayer(); }

void MusicScript::start() {
    if (Mslider) Mslider->setMaximum(1);
    // The music starts with the scene; a new game's volume of 0 keeps it silent
    // until the player raises the slider. A scene reload does not restart it.
    if (!Audioplayer->isPlaying()) Audioplayer->play();
}

void MusicScript::update() {
    if (laden) {
        if (Mslider) Mslider->setValue(Musiklaut);
        laden = false;
    }
    if (Mslider) Musiklaut = Mslider->value();
    Audioplayer->setVolume(Musiklaut);
}

void MusicScript::Klick() {
    if (Audioplayer->isPlaying()) Audioplayer->stop();
    if (!Audioplayer->isPlaying()) Audioplayer->play();
}
