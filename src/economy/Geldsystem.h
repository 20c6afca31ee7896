#pragma once
// The jobs: four operations that pay cash and experience for hunger value and
// energy, and a per-frame step that opens the three higher jobs by level.
#include "platform/component_type.h"
#include "platform/rising.h"

class Geldsystem final : public platform::Component {
public:
    platform::Button* ZeitungsKnopf = nullptr;
    platform::Panel* BraucheLevel5text = nullptr;
    platform::Panel* Zeitungstext = nullptr;
    platform::Button* PostboteKnopf = nullptr;
    platform::Panel* BraucheLevel10text = nullptr;
    platform::Panel* Postbotetext = nullptr;
    platform::Button* PaketeKnopf = nullptr;
    platform::Panel* BraucheLevel20text = nullptr;
    platform::Panel* Pakettext = nullptr;

    static void describe(platform::Describer<Geldsystem>& d);
    void update() override;

    void Flaschensammler();
    void Zeitungsverteiler();
    void Postbote();
    void Paketbote();

    void ZeitungsverteilerAktivierer();
    void PostboteAktivierer();
    void PacketAktivierer();

private:
    void announceOpenedJobs();
    platform::Rising newspaperOpened_, postmanOpened_, parcelsOpened_;
};
