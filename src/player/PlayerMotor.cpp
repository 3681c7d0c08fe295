/*
 * Drives the player's body by a mode string and keeps his flags, sprite and size. Start fetches
 * the body and records the first lift, sink and gravity values, so it has to run before Update.
 * Each Update reads the screen borders from the camera, runs the step of the current mode, and
 * then holds him at the borders in the modes that use them. Normal flight raises the lift and sink
 * as speed grows; Reset and BackToPlain put them back from the recorded copies.
 */
#include "player/PlayerMotor.hpp"

#include <climits>
#include <cmath>

#include "cues/AnimationPlayer.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Scene.hpp"
#include "platform/core/Text.hpp"
#include "platform/input/Input.hpp"
#include "platform/render/Camera.hpp"
#include "platform/render/SpriteRenderer.hpp"
#include "player/CameraMotor.hpp"
#include "state/GameObjects.hpp"
#include "state/Reference.hpp"
#include "state/Resources.hpp"
#include "state/TheGameManager.hpp"

namespace gulpo {
namespace {

// The tilt as an angle in (-180, 180].
float Tilt(float degrees) {
    // fmod keeps the sign of its input, so negative results are lifted into 0 to 360 before the
    // upper half is folded down: 350 gives -10, and -30 goes through 330 back to -30.
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360;
    return a > 180 ? a - 360 : a;
}

int Percent(float value, int max) {
    // A maximum of zero or less gives 0 instead of a division by zero. The fraction is cut, not
    // rounded: 2 of 3 gives 66.
    if (max <= 0) return 0;
    return platform::TruncateToInt(value / float(max) * 100.0f);
}

// Null both without a main camera and with one that lacks a CameraMotor; Update turns either case
// into an exception.
CameraMotor* MainCameraMotor(const platform::Scene& scene) {
    platform::Camera* cam = platform::Camera::Main(scene);
    return cam ? cam->gameObject().GetComponent<CameraMotor>() : nullptr;
}

}  // namespace

platform::SpriteRenderer* PlayerMotor::Renderer() const {
    return gameObject().GetComponent<platform::SpriteRenderer>();
}

void PlayerMotor::Start() {
    Skin = Resources::Instance->GulpoSprite;
    rb = gameObject().GetRef<platform::Rigidbody2D>();
    // The copies have to be taken before the first flight step, because NormalFlight raises
    // forceUp and forceDown in place.
    gravityCopy = gravity;
    speedX = startSpeedX;
    forceUpCopy = forceUp;
    forceDownCopy = forceDown;
    transform().SetPosition(GameObjects::Instance->PlayerStartPosition);
    SetMode("freeze");
    SetSprite("normal");
}

void PlayerMotor::Update() {
    CameraMotor* cam = MainCameraMotor(scene());
    if (!cam) throw platform::NullReference("NullReferenceException: the main camera has no CameraMotor");
    cam->FollowHeight();
    // Read after FollowHeight and before the mode step, so every border test of this frame uses
    // the same two heights.
    MaxY = cam->CalculateCameraBorder("top");
    MinY = cam->CalculateCameraBorder("bottom");
    // While the view widens the borders move out a little each frame, so a player held at a
    // border is that far inside it every other frame.
    float size = cam->gameObject().GetComponent<platform::Camera>()->orthographicSize;
    // Zero on the first frame, when no earlier size is known, and whenever the view holds still or
    // narrows. A view growing from 5 to 5.01 gives 0.0101, the small extra absorbing float
    // rounding.
    borderSlack = lastViewSize > 0 && size > lastViewSize ? size - lastViewSize + 1e-4f : 0;
    lastViewSize = size;
    bool touching = platform::Input::Of(scene()).IsTouching();
    if (mode == "normal") {
        NormalFlight(touching);
    } else if (mode == "car") {
        CarDrive(touching);
    } else if (mode == "dead_falling") {
        DeadFall();
    } else if (mode == "freeze") {
        platform::Vec2 v = rb->velocity();
        if (v.x != 0 || v.y != 0) rb->SetVelocity({0, 0});
    } else if (mode == "sky_falling") {
        rb->SetGravityScale(1);
    }
    // These two modes may leave the screen. No branch above handles zig_zag, so Update applies no
    // motion of its own in that mode.
    if (mode != "sky_falling" && mode != "zig_zag") KeepOnScreen(touching);
}

void PlayerMotor::KeepOnScreen(bool touching) {
    platform::Vec3 p = transform().position();
    // A dead player falls from wherever he died, also from above the top border.
    if (p.y > MaxY && mode != "dead_falling") rb->SetVelocity({rb->velocity().x, 0});
    // Below the bottom a touch starts him upwards at 1 and no touch stops him; forward speed is
    // kept. The next line also puts him back on the border, while at the top only the speed is
    // cut.
    if (p.y < MinY) rb->SetVelocity({rb->velocity().x, touching ? 1.0f : 0.0f});
    if (p.y < MinY) transform().SetPosition({p.x, MinY, 1});
}

void PlayerMotor::NormalFlight(bool touching) {
    const float dt = scene().deltaTime();
    const float a = Tilt(transform().rotation());
    if (touching) {
        platform::Vec2 v = rb->velocity();
        if (v.y < 0) {
            // A touch during a fall turns the fall into a tenth of its speed upwards, so lift need
            // not first cancel the sink: -10 becomes 1.
            v.y = v.y / -10.0f;
            rb->SetVelocity(v);
        }
        // Turning stops at the limit or the top border. The angle was read before this turn, so
        // one frame's step can pass maxAngle slightly.
        if (a < maxAngle && !IsToucingBorder("top")) transform().Rotate(rotationSpeedX * dt);
        if (rb->velocity().y < topSpeedY && !IsToucingBorder("top"))
            rb->AddRelativeForce({forceUp * dt, forceUp * dt});
        // Undoes a different gravity value, such as one taken over through SetRunCarry.
        gravity = gravityCopy;
    } else {
        // The 0.04 margin keeps the nose from dropping further while he rests on the bottom
        // border.
        if (a > -maxAngle && transform().position().y > MinY + 0.04f)
            transform().Rotate(-rotationSpeedY * dt);
        if (rb->velocity().y > -topSpeedY && !IsToucingBorder("bottom"))
            rb->AddRelativeForce({forceDown * dt, -gravity * forceDown * dt});
    }

    if (speedX < topSpeedX) speedX += acceleration;
    // Only a speed past the cap is cut to the cap's whole part; one exactly at the cap stays.
    if (speedX > topSpeedX) speedX = std::trunc(topSpeedX);

    // Stronger lift and sink at set speed levels, each level once per launch.
    int n = platform::TruncateToInt(speedX);
    // The last condition keeps a level from paying out every frame while the whole speed stays the
    // same: after the rise at 5 the next one waits for 10.
    if (n >= 5 && n % nextYSpeedIncreaseRate == 0 && n >= nextYSpeedIncreaseFromSpeedX) {
        // At 5 the extra is 0, so lift gains 650 and sink 500; at 35 it is 300, so lift gains 1250
        // and sink 800.
        float c = (n >= 21 && n <= 24) ? 150.0f : (n >= 26 && n <= 29) ? 250.0f : (n <= 30 ? 0.0f : 300.0f);
        forceUp += 2 * c + 650;
        forceDown += c + 500;
        nextYSpeedIncreaseFromSpeedX = n + nextYSpeedIncreaseRate;
    }

    platform::Vec2 v = rb->velocity();
    // Closes nine tenths of the gap to speedX each frame, whatever the frame time: from 0 towards
    // 5 the first step gives 4.5. Vertical speed passes through unchanged.
    v.x = v.x + (speedX - v.x) * platform::Clamp01(0.9f);
    rb->SetVelocity(v);
}

// Pushes by forces alone, without tilting him or using speedX. The sink takes twice forceDown, and
// the steady forward push is weaker with PufoMode set.
void PlayerMotor::CarDrive(bool touching) {
    const float dt = scene().deltaTime();
    float y = transform().position().y;
    if (touching && y < MaxY) rb->AddRelativeForce({0, forceUp * dt});
    if (!touching && y > MinY) rb->AddRelativeForce({0, -2 * forceDown * dt});
    rb->AddRelativeForce({(PufoMode ? 1000.0f : 2500.0f) * dt, 0});
}

void PlayerMotor::DeadFall() {
    if (!IsToucingBorder("bottom")) Fall();
    // Comes after Fall so that it wins in the last 0.1 above the bottom, where both conditions can
    // hold in one frame.
    if (transform().position().y <= MinY + 0.1f) rb->SetVelocity({0, 0});
}

// Stored in lower case because Update and the other tests compare with lower-case names. An
// unknown name is accepted and simply matches no branch in Update.
void PlayerMotor::SetMode(const std::string& m) {
    mode = platform::ToLower(m);
}

void PlayerMotor::SetSpeed(float value) {
    if (value < 0) platform::Log::Error("Sjebo si nesto konju!");
    speedX = value;
}

void PlayerMotor::SetPosition(platform::Vec3 position) {
    transform().SetPosition(position);
}
void PlayerMotor::SetRotation(float degrees) {
    transform().SetRotation(degrees);
}

PlayerMotor::Carry PlayerMotor::RunCarry() const {
    // Before Start has fetched the body the velocity is reported as zero.
    platform::Vec2 v = rb ? rb->velocity() : platform::Vec2{0, 0};
    return {v.x, v.y, gravity, forceUp, forceDown, nextYSpeedIncreaseFromSpeedX, int(level)};
}

void PlayerMotor::SetRunCarry(const Carry& c) {
    if (rb) rb->SetVelocity({c.velocityX, c.velocityY});
    gravity = c.gravity;
    forceUp = c.forceUp;
    forceDown = c.forceDown;
    nextYSpeedIncreaseFromSpeedX = c.nextYSpeedIncreaseFromSpeedX;
    level = char16_t(c.level);
}

void PlayerMotor::BackToStart() {
    transform().SetPosition(GameObjects::Instance->PlayerStartPosition);
    transform().SetRotation(0);
    // A force the last run added before a pause must not push the new run.
    if (rb) rb->ClearForces();
}

// Leaves nextYSpeedIncreaseFromSpeedX as it is, so levels already reached do not pay again;
// BackToPlain is the one that sets it to 0.
void PlayerMotor::Reset() {
    speedX = startSpeedX;
    forceUp = forceUpCopy;
    forceDown = forceDownCopy;
    level = u'1';
}

void PlayerMotor::Fall() {
    // Replaces the whole velocity, so forward motion ends at once.
    rb->SetVelocity({0, -10});
}

bool PlayerMotor::IsToucingBorder(const std::string& what) const {
    std::string w = platform::ToLower(what);
    float y = transform().position().y;
    if (w == "top") return y >= MaxY;
    if (w == "bottom") return y <= MinY;
    if (w == "all" || w == "both") return y >= MaxY || y <= MinY;
    platform::Log::Error("Vurko! You fuckign it up son !");
    return false;
}

// The same test against borders the caller chooses; ParticleManager passes ones moved inwards by
// the slack.
bool PlayerMotor::IsToucingBorder(const std::string& what, float top, float bottom) const {
    std::string w = platform::ToLower(what);
    float y = transform().position().y;
    if (w == "top") return y >= top;
    if (w == "bottom") return y <= bottom;
    if (w == "all") return y >= top || y <= bottom;
    platform::Log::Error("Vurko! You fuckign it up son !");
    return false;
}

// DezoriMode, KoridaMode, TrubaBendMod and LisanorMode do not count against it.
bool PlayerMotor::IsInTrueNormalMode() const {
    return mode == "normal" && !ProteinMode && !UltimateMode && !AudiMode && !Golf2Mode && !SaveMode &&
           !PufoMode;
}

bool PlayerMotor::IsDead() const {
    return TheGameManager::Instance->HP() <= 0;
}
bool PlayerMotor::IsDrunk() const {
    // Also true for a dead player, whose HP is below 5 as well.
    return TheGameManager::Instance->HP() < 5;
}

int PlayerMotor::GetHpPercantage() const {
    const TheGameManager& gm = *TheGameManager::Instance;
    return Percent(gm.HP(), gm.MaxHP);
}

int PlayerMotor::GetUltimateHpPercantage() const {
    const TheGameManager& gm = *TheGameManager::Instance;
    return Percent(gm.Power(), gm.MaxPower);
}

platform::Sequence PlayerMotor::EnableSaveMode() {
    // The round is passed by value, so the sequence remembers the one it was started in.
    return SaveModeSequence(SelfRef<PlayerMotor>(), saveModeRound);
}

// Holds a reference rather than `this`: the sequence runs on the caller's component and may
// outlive the player.
platform::Sequence PlayerMotor::SaveModeSequence(platform::Ref<PlayerMotor> self, int round) {
    // The player must exist when the sequence begins; only after the wait is the reference tested.
    self->SaveMode = true;
    Reference::Instance->AnimationPlayer->PlayPlayerWhiteAnimation();
    co_await platform::WaitSeconds{2};
    // If BackToPlain ran during the wait, the round has moved on, say from 3 to 4, and this older
    // sequence must not clear a protection begun since.
    if (PlayerMotor* p = self.Get(); p && p->saveModeRound == round) p->SaveMode = false;
}

void PlayerMotor::BackToPlain() {
    ++saveModeRound;
    ProteinMode = UltimateMode = Golf2Mode = AudiMode = PufoMode = SaveMode = false;
    SetSize({1, 1, 1});
    // DezoriMode is not among the flags cleared above, so this still picks the Dezori sprite when
    // it is set, and Skin otherwise.
    SetSprite("normal");
    SetNormalColor();
    SetStartSpeed();
    // Every run starts from the ordinary lift and sink and earns its boosts again.
    forceUp = forceUpCopy;
    forceDown = forceDownCopy;
    nextYSpeedIncreaseFromSpeedX = 0;
}

// --- looks

void PlayerMotor::SetSprite(const std::string& spriteName) {
    const Resources& r = *Resources::Instance;
    std::string n = platform::ToLower(spriteName);
    platform::SpriteRef s;
    if (n == "normal")
        s = DezoriMode ? r.GulpoDezoriSprite : Skin;
    else if (n == "protein")
        s = r.GulpoNaMasiSprite;
    else if (n == "golf2")
        s = r.Golf2Sprite;
    else if (n == "audi")
        s = r.AudiSprite;
    else if (n == "lada")
        s = r.LadaSprite;
    else if (n == "pufo")
        s = r.PufoSprite;
    else if (n == "kamion")
        s = r.GulpoKamionSprite;
    else if (n == "korida") {
        // Tested first because there is no valid index to draw from an empty list.
        if (!r.GulpoKoridaSprites.empty())
            s = r.GulpoKoridaSprites[size_t(scene().random().Index(int(r.GulpoKoridaSprites.size())))];
    } else if (n == "gulpobmw")
        s = r.GulpoBMWSprite;
    else if (n == "lisanor")
        s = r.LisanorSprite;
    else if (n == "ultimate")
        s = r.GulpoUltimateSprite;
    else if (n == "dezori")
        s = r.GulpoDezoriSprite;
    else {
        platform::Log::Error("Vurko! Sjeboo sii nesto KONJU!!!");
        // An unknown name leaves the present sprite in place.
        return;
    }
    Renderer()->sprite = s;
}

void PlayerMotor::SetSkin(int index) {
    const Resources& r = *Resources::Instance;
    if (index == -2) {
        Skin = r.GulpoSprite;
        // Index -2 is the plain sprite and has no entry in the skin list; -1 to 12 map to entries
        // 0 to 13, as far as the list reaches.
        skinIndex = index;
    } else if (index >= -1 && index <= 12 && size_t(index + 1) < r.GulpoSkinSprites.size()) {
        Skin = r.GulpoSkinSprites[size_t(index + 1)];
        skinIndex = index;
    } else {
        platform::Log::Error("VURKO! YOU FUCKED IT UP SON!");
    }
    // Runs for a rejected index too, showing the unchanged Skin.
    Renderer()->sprite = Skin;
}

void PlayerMotor::SetNormalColor() {
    Renderer()->color = platform::Color::White();
}

void PlayerMotor::SetSize(platform::Vec3 size) {
    transform().SetLocalScale(size);
}

void PlayerMotor::Grow() {
    platform::Vec3 s = transform().localScale();
    // Adds 0.02 per call while either axis is below 2, so going from 1 to 2 takes about fifty
    // calls.
    if (s.x < 2 || s.y < 2) transform().SetLocalScale({s.x + 0.02f, s.y + 0.02f, 1});
}

void PlayerMotor::Shrink() {
    platform::Vec3 s = transform().localScale();
    // The 1.05 threshold equals the plain size plus one step, so an evenly scaled figure stops
    // near 1 and does not shrink past it.
    if (s.x >= 1.05f || s.y >= 1.05f) transform().SetLocalScale({s.x - 0.05f, s.y - 0.05f, 1});
}

}  // namespace gulpo
