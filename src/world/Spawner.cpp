/*
 * Fills the world ahead of the player with food and special objects, a batch at a time. Update
 * starts a batch once the player passes the trigger, and SpawnBatch walks the slots, lets
 * SpawnSpecialObject and SpawnFood fill them by chance, and moves the trigger on. All rolls come
 * from the scene's one generator, so adding, dropping or reordering a draw changes everything laid
 * after it. Start must run before Reset, which restores the positions Start saved.
 */
#include "world/Spawner.hpp"

#include <climits>
#include <optional>

#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/CameraMotor.hpp"
#include "player/PlayerMotor.hpp"
#include "state/FoodTable.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"
#include "world/EnemyMovement.hpp"

namespace gulpo {
namespace {

// An empty list gives null without using a draw; SetLook then shows the missing sprite.
platform::SpriteRef Pick(platform::Scene& scene, const std::vector<platform::SpriteRef>& list) {
    if (list.empty()) return nullptr;
    return list[size_t(scene.random().Index(int(list.size())))];
}

void SetLook(platform::GameObject& o, platform::SpriteRef look) {
    if (auto* r = o.GetComponent<platform::SpriteRenderer>())
        r->sprite = look ? look : platform::Sprite::Missing();
}

}  // namespace

void Spawner::Start() {
    if (platform::GameObject* p = scene().FindWithTag("Player")) Player = p->ref();
    spawnPositionXCopy = spawnPositionX;
    triggerCopy = trigger;
    specialObjectDistance = distance;
    // Half a step off the food slots, so special objects sit between the food items.
    specialObjectSpawnPositionX = spawnPositionX + distance * 0.5f;
    specialObjectSpawnPositionXCopy = specialObjectSpawnPositionX;
    CanSpawn = true;
}

void Spawner::Update() {
    if (Player->transform().position().x > trigger) {
        spawnCount = 0;
        SpawnBatch();
    }
    platform::Camera* cam = platform::Camera::Main(scene());
    CameraMotor* motor = cam ? cam->gameObject().GetComponent<CameraMotor>() : nullptr;
    if (!motor) throw platform::NullReference("NullReferenceException: no main camera");
    // Refreshed after the batch, so a batch takes its heights from the limits left by an earlier
    // frame. The margin of 1 keeps the centres of items inside the view's edges.
    spawnPositionMaxY = motor->CalculateCameraBorder("top") - 1;
    spawnPositionMinY = motor->CalculateCameraBorder("bottom") + 1;
    // Stays on for the rest of the run, even if the score drops; Reset turns it off.
    if (TheGameManager::Instance->Score() > scoreNeedTToSpawnMultipleBadFood) canSpawnMultipleOnSameX = true;
}

void Spawner::Reset() {
    spawnCount = 0;
    CanSpawn = true;
    trigger = triggerCopy;
    spawnPositionX = spawnPositionXCopy;
    specialObjectSpawnPositionX = specialObjectSpawnPositionXCopy;
    canSpawnMultipleOnSameX = false;
}

// The name's case does not matter. In PufoMode good and bad food draw from the same list, so their
// sprites no longer tell them apart; special good food keeps its own.
platform::SpriteRef Spawner::GetFoodRandomSprite(const std::string& food) {
    const Resources& r = *Resources::Instance;
    std::string f = platform::ToLower(food);
    bool pufo = Reference::Instance->PlayerMotor->PufoMode;
    if (f == "goodfood") return Pick(scene(), pufo ? r.PufoSprites : r.GoodFoodSprites);
    if (f == "badfood") return Pick(scene(), pufo ? r.PufoSprites : r.BadFoodSprites);
    if (f == "specialgoodfood") return Pick(scene(), r.SpecialGoodFoodSprites);
    platform::Log::Error("VURKO! NESTO SI SJEBO RETARDE");
    return nullptr;
}

platform::GameObject& Spawner::Place(const platform::Ref<platform::GameObject>& tmpl, platform::Vec3 at) {
    return scene().Instantiate(*tmpl, at, 0);
}

void Spawner::SpawnBatch() {
    if (spawnAmount <= 0) return;
    platform::Random& rng = scene().random();
    float x = spawnPositionX;
    for (int i = 0; i < spawnAmount; ++i) {
        float y = rng.Range(spawnPositionMinY, spawnPositionMaxY);
        float z = spawnPositionZ;
        int b = rng.Range(1, 100);
        // Rolled apart from the food and not held back by CanSpawn, which stops food alone.
        if (rng.Range(1, 100) <= specialObjectSpawnChance) SpawnSpecialObject();
        // Advances even when nothing was placed, to keep the half-step offset from the food.
        specialObjectSpawnPositionX += specialObjectDistance;
        const TheGameManager& gm = *TheGameManager::Instance;
        // SpawnFood makes bad food of any roll above this, so a hurt player meets 65% bad food and
        // one at full HP 80%.
        goodFoodSpawnChance = gm.HP() < float(gm.MaxHP) ? 35 : 20;
        if (CanSpawn && b <= foodSpawnChance) SpawnFood(x, y, z);
        spawnCount += 1;
        spawnPositionX += distance;
        x = spawnPositionX;
        // Holds for the last two slots, and the last one's value stands: the next batch starts
        // when the player is 30 units short of the first free slot.
        if (spawnCount >= spawnAmount - 1) trigger = spawnPositionX - 30;
    }
}

namespace {
// tmpl points at the field in Resources itself, which lets SpawnSpecialObject recognise a kind by
// comparing addresses.
struct SpecialRow {
    int upTo;
    const platform::Ref<platform::GameObject>* tmpl;
    float scale;  // 0: unchanged
};

// The slot's table: the first row whose bound the draw of 1 to 130 does not pass.
std::optional<SpecialRow> SpecialRowFor(int ch, int moneyUpTo) {
    const Resources& r = *Resources::Instance;
    // Bounds are inclusive and must rise from row to row. With a money bound of 40, draws 1 to 40
    // give money and 41 to 60 GulpoKorida; a draw of 92 passes 90 and stops at 93, LadaPrefab. A
    // money bound of 60 or more would leave GulpoKorida no draws.
    const SpecialRow rows[] = {
        {moneyUpTo, &r.MoneyPrefab, 0},
        {60, &r.GulpoKorida, 1},
        {70, &r.TarmunPrefab, 2},
        {80, &r.ProteinPrefab, 0.7f},
        {90, &r.PufoPrefab, 1.5f},
        {93, &r.LadaPrefab, 1.5f},
        {96, &r.GulpoKamion, 1},
        {99, &r.Lisanor, 1},
        {101, &r.GulpoCurrencyPrefab, 0.5f},
        {106, &r.GulpoMagnetPrefab, 0.3f},
        {111, &r.AudiPrefab, 1.5f},
        {115, &r.Golf2Prefab, 1.5f},
        {120, &r.PolicePrefab, 1.5f},
        {122, &r.GulpoHodza, 2},
        {125, &r.GulpoSlowDown, 1},
        {130, &r.GulpoBMW, 1},
    };
    for (const SpecialRow& row : rows)
        if (ch <= row.upTo) return row;
    return std::nullopt;
}
}  // namespace

platform::Ref<platform::GameObject> Spawner::SpecialObjectFor(int chance) const {
    // Without this, 0 or less would match the first row whose bound it does not pass.
    if (chance < 1) return {};
    std::optional<SpecialRow> row = SpecialRowFor(chance, moneySpawnChance);
    return row ? *row->tmpl : platform::Ref<platform::GameObject>{};
}

void Spawner::SpawnSpecialObject() {
    platform::Random& rng = scene().random();
    const Resources& r = *Resources::Instance;
    // The height is drawn after the kind, and not at all when no row matches.
    std::optional<SpecialRow> row = SpecialRowFor(rng.Range(1, 130), moneySpawnChance);
    if (!row) return;
    float y = rng.Range(spawnPositionMinY, spawnPositionMaxY);
    platform::GameObject& o = Place(*row->tmpl, {specialObjectSpawnPositionX, y, 1});
    if (row->tmpl == &r.MoneyPrefab) SetLook(o, Pick(scene(), r.MoneySprites));
    if (row->tmpl == &r.GulpoKorida) SetLook(o, Pick(scene(), r.GulpoKoridaSprites));
    // Replaces the template's scale, whereas SpawnFood multiplies it.
    if (row->scale > 0) o.transform().SetLocalScale({row->scale, row->scale, row->scale});
}

void Spawner::SpawnFood(float x, float y, float z) {
    platform::Random& rng = scene().random();
    const Resources& r = *Resources::Instance;
    int c = rng.Range(1, 100);
    if (c > goodFoodSpawnChance) {
        platform::SpriteRef look = GetFoodRandomSprite("badfood");
        // The chance is rolled only once groups are allowed. A group puts 2 to 4 items on the same
        // x, each with its own height and look, and all share one index as their name.
        if (canSpawnMultipleOnSameX && rng.Range(1, 100) <= spawnMultipleBadFoodsOnXChance) {
            savetyForInifiniteLoop = 0;
            int k = rng.Range(2, 4);
            for (int i = 0; i < k; ++i) {
                platform::GameObject& o =
                    Place(r.BadFoodPrefab, {x, rng.Range(spawnPositionMinY, spawnPositionMaxY), z});
                o.name = std::to_string(index);
                SetLook(o, GetFoodRandomSprite("badfood"));
                if (auto* look2 = o.GetComponent<platform::SpriteRenderer>())
                    look2->color = platform::Color::White();
            }
            savetyForInifiniteLoop = 1;
        } else {
            platform::GameObject& o = Place(r.BadFoodPrefab, {x, y, z});
            o.name = std::to_string(index);
            SetLook(o, look);
            // Items of a group stay still; just a lone one can be given a movement.
            if (rng.Range(1, 100) <= giveEnemyMovementChance) o.AddComponent<EnemyMovement>();
        }
    } else {
        platform::SpriteRef look = TheGameManager::Instance->Score() < scoreNeededToSpawnSpecialGooFood
                                       ? GetFoodRandomSprite("goodfood")
                                       : GetFoodRandomSprite("specialGoodFood");
        platform::GameObject& o = Place(r.GoodFoodPrefab, {x, y, z});
        o.name = std::to_string(index);
        SetLook(o, look);
        // The table is searched by the sprite's lower-cased name; a null look or an unlisted name
        // keeps the template's size.
        const food::GoodFood* row =
            look ? food::Find(food::kGoodFood, platform::ToLower(look->name)) : nullptr;
        if (row && row->scale != 1) {
            platform::Vec3 s = o.transform().localScale();
            o.transform().SetLocalScale({s.x * row->scale, s.y * row->scale, s.z * row->scale});
        }
    }
    // Wraps to 0, since going past INT_MAX would overflow a signed int.
    index = index == INT_MAX ? 0 : index + 1;
}

}  // namespace gulpo
