// What the race interface tests share: a race scene with the interface, a race manager and a rank
// manager, racers whose statistics the test writes directly, and interface texts made on demand.
//
// The race manager, the rank manager and the racers' components are switched off, so none of them
// starts, ticks or recomputes anything: the test alone decides what the interface reads.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/scene/scene_manager.h"
#include "platform/scene/scene_test_support.h"
#include "platform/scene/transform.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "ui/race_ui.h"

namespace nl::racetest {

class RaceUiTest : public scenetest::SceneTest {
  protected:
    void SetUp() override {
        engine().activeScene().name = "Harbour";
        race = Off(GameObject::Create("RaceManager")->AddComponent<RaceManager>());
        ranks = Off(GameObject::Create("RankManager")->AddComponent<RankManager>());
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        ui = canvas->AddComponent<RaceUI>();
        ui->fadeOnStart = false;  // the fade tests switch it back on
    }

    template <class T>
    static T* Off(T* component) {
        component->SetEnabled(false);
        return component;
    }

    // An interface element under `parent` (the canvas when none).
    GameObject* Element(const std::string& name, GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name);
        go->AddComponent<RectTransform>();
        go->transform()->SetParent((parent ? parent : canvas)->transform());
        return go;
    }
    Text* MakeText(const std::string& name, GameObject* parent = nullptr) {
        return Element(name, parent)->AddComponent<Text>();
    }
    Image* MakeImage(const std::string& name, GameObject* parent = nullptr) {
        return Element(name, parent)->AddComponent<Image>();
    }

    // A list row as the scenes build it: a row object holding the row's texts.
    RaceUI::RacerInfoUI MakeRow(const std::string& name) {
        GameObject* row = Element(name);
        RaceUI::RacerInfoUI r;
        r.position = MakeText(name + "_Position", row);
        r.name = MakeText(name + "_Name", row);
        r.vehicleName = MakeText(name + "_Vehicle", row);
        r.bestLapTime = MakeText(name + "_Best", row);
        r.totalTime = MakeText(name + "_Total", row);
        return r;
    }
    std::vector<RaceUI::RacerInfoUI> MakeRows(const std::string& name, int count) {
        std::vector<RaceUI::RacerInfoUI> rows;
        for (int k = 0; k < count; ++k) rows.push_back(MakeRow(name + std::to_string(k)));
        return rows;
    }
    static GameObject* RowObject(const RaceUI::RacerInfoUI& row) {
        return row.position->transform()->parent()->gameObject();
    }

    // A racer whose statistics hold still for the test.
    Statistics* AddRacer(const std::string& racerName, bool isPlayer = false,
                         const std::string& vehicle = "Car") {
        GameObject* go = GameObject::Create(racerName);
        if (isPlayer) go->tag = "Player";
        Statistics* s = Off(go->AddComponent<Statistics>());
        s->racerDetails.racerName = racerName;
        s->racerDetails.vehicleName = vehicle;
        return s;
    }

    // The rank manager's list, first place first, with each entry's summed trap speed.
    void Rank(const std::vector<Statistics*>& order, const std::vector<float>& speedRecords = {}) {
        for (auto& entry : ranks->racerRanks) entry = RankManager::Ranker{};
        for (size_t k = 0; k < order.size(); ++k) {
            ranks->racerRanks[k].racer = order[k]->gameObject();
            if (k < speedRecords.size()) ranks->racerRanks[k].speedRecord = speedRecords[k];
            order[k]->rank = static_cast<int>(k) + 1;
        }
        ranks->totalRacers = static_cast<int>(order.size());
        ranks->currentRacers = static_cast<int>(order.size());
    }

    RaceManager* race = nullptr;
    RankManager* ranks = nullptr;
    GameObject* canvas = nullptr;
    RaceUI* ui = nullptr;
};

}  // namespace nl::racetest
