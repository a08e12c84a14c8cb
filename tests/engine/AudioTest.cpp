/*
 * Exercises sound playback without a device: sources play clips in a headless world whose null
 * output logs events, and the tests count and compare those. A call on an AudioSource starts or
 * stops a voice, stepping the world moves it on by a sixtieth of a second of scaled game time, and
 * the output receives its parameters. Other tests load WAV files and templates from a temporary
 * assets root, call the synthesis functions directly, or drive a null output by itself on a clock
 * of their own. Where a test swaps the output, it reads the new one through a pointer taken before
 * the world becomes its owner.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/assets/AssetDatabase.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/Synth.h"
#include "engine/platform/Settings.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace {

using engine::AudioClip;
using engine::AudioSource;
using Kind = engine::NullAudioOutput::Kind;
using test::HeadlessWorld;

// A clip of `seconds` at a low rate: only its length matters here.
std::shared_ptr<const AudioClip> Clip(const std::string& name, float seconds) {
    // One sample per millisecond, one channel: 0.25 s becomes 250 samples at a rate of 1000. The
    // cast drops any fraction of a sample.
    return AudioClip::FromSamples(name, std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.1f), 1000, 1);
}

// Needs an output that keeps an event log, since the pointer is followed unchecked. The tests that
// swap the output read the new one through their own pointer instead.
const engine::NullAudioOutput& Log(HeadlessWorld& world) { return *world.Audio().EventLog(); }

// A source on a fresh object; playOnAwake is spent (no clip at wake) so tests play by hand.
AudioSource& MakeSource(HeadlessWorld& world, const std::string& name, std::shared_ptr<const AudioClip> clip) {
    // Each source sits on an object of its own, whose name is what the events report as their
    // source.
    auto& source = world.CreateObject(name).AddComponent<AudioSource>();
    source.clip = std::move(clip);
    return source;
}

// A temporary assets root, removed with the test.
struct TempRoot {
    // Must stay declared before path: members are initialised in the order of declaration, and
    // path refers into this one.
    test::TempDir folder;
    const std::filesystem::path& path = folder.Path();
    explicit TempRoot(const std::string& name) : folder(name) {}
    // Takes names with subfolders, such as "sounds/Hum.wav", and makes those folders first because
    // an ofstream would not.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::create_directories((path / relative).parent_path());
        std::ofstream(path / relative, std::ios::binary) << bytes;
    }
};

TEST(Audio, NonLoopingSourceEndsAfterItsLengthAtItsPitchInGameTime) {
    struct Case {
        const char* what;
        float pitch;
        float timeScale;
        bool pause;
        bool loop;
        int frames;  // until IsPlaying is false; -1: still playing after 5 s
    };
    // The expected count is 60 / (pitch x time scale) for the one-second clip: 60 / 2 = 30 for
    // either one doubled, 60 / 0.5 = 120 at half pitch. Frozen, paused and looping sources have to
    // outlast the whole wait.
    const Case cases[] = {
        {"one second at pitch 1 takes sixty frames", 1.0f, 1.0f, false, false, 60},
        {"pitch 2 plays it in half the time", 2.0f, 1.0f, false, false, 30},
        {"pitch 0.5 takes twice as long", 0.5f, 1.0f, false, false, 120},
        {"double time scale halves the frames", 1.0f, 2.0f, false, false, 30},
        {"time scale 0 freezes it", 1.0f, 0.0f, false, false, -1},
        {"a paused source does not advance", 1.0f, 1.0f, true, false, -1},
        {"a looping source goes on", 1.0f, 1.0f, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessWorld world;
        world.Time().timeScale = c.timeScale;
        world.Step();
        AudioSource& source = MakeSource(world, "Speaker", Clip("Beep", 1.0f));
        source.pitch = c.pitch;
        source.loop = c.loop;
        // Played from a behaviour's Update, as the game does: that frame's time must not count.
        auto& probe = world.CreateObject("Game").AddComponent<test::Probe>();
        // Acts only in the update where the count is 1, so the sound is started, and paused if
        // asked, a single time.
        probe.onUpdate = [&](test::Probe& self) {
            if (self.updates != 1) return;
            source.Play();
            if (c.pause) source.Pause();
        };
        world.Step();
        if (c.pause) {
            EXPECT_FALSE(source.IsPlaying());  // paused does not count as playing
            EXPECT_TRUE(source.IsPaused());
        } else {
            ASSERT_TRUE(source.IsPlaying());
        }
        // Read after the frame that called Play, so that frame is left out of both the count below
        // and the length checked at the end.
        const double started = world.Time().time;
        // A paused source reports that it is not playing, so without the second condition the
        // paused case would count as ended at once. The cap of 300 frames is five seconds.
        EXPECT_EQ(test::FramesUntil(
                      world, [&] { return !source.IsPlaying() && !source.IsPaused(); }, 300),
                  c.frames);
        if (c.frames > 0) {
            const auto events = world.Audio().Events();
            // Exactly two: a sound that runs out logs its start and its end, with no Stop between
            // them.
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[0].kind, Kind::Play);
            EXPECT_EQ(events[0].clip, "Beep");
            EXPECT_EQ(events[0].source, "Speaker");
            EXPECT_FLOAT_EQ(events[0].pitch, c.pitch);
            EXPECT_EQ(events[1].kind, Kind::End);
            // Event times are in game seconds, so only the pitch divides the length. With the time
            // scale at 2 the sound takes 30 frames but still ends 1.0 s after it started.
            EXPECT_NEAR(events[1].time - started, 1.0 / c.pitch, 1e-4);
        }
    }
}

TEST(Audio, PausedSourceResumesWhereItStopped) {
    HeadlessWorld world;
    AudioSource& source = MakeSource(world, "Speaker", Clip("Beep", 1.0f));
    source.Play();
    // Played between frames, so all 30 steps count: 30 / 60 = 0.5 s into the clip.
    world.Step(30);
    source.Pause();
    // Longer than what is left of the clip, so a pause that let time run on would end it here.
    world.Step(100);
    EXPECT_NEAR(source.Time(), 0.5f, 1e-4f);
    source.UnPause();
    // The remaining half second is 30 frames. A source that started over on UnPause would need 60.
    EXPECT_EQ(test::FramesUntil(
                  world, [&] { return !source.IsPlaying(); }, 300),
              30);
    EXPECT_EQ(Log(world).Count(Kind::Pause), 1u);
    EXPECT_EQ(Log(world).Count(Kind::UnPause), 1u);
}

TEST(Audio, OneShotIsItsOwnVoiceAndIsLoggedWithItsVolume) {
    HeadlessWorld world;
    AudioSource& source = MakeSource(world, "Menu", Clip("Music", 10.0f));
    auto click = Clip("Click", 0.25f);
    source.volume = 0.8f;
    source.PlayOneShot(click, 0.5f);
    source.PlayOneShot(click);  // overlaps the first
    EXPECT_FALSE(source.IsPlaying()) << "a one-shot is not the main clip";
    EXPECT_EQ(source.clip->Name(), "Music") << "a one-shot leaves the clip alone";
    EXPECT_EQ(source.OneShotsPlaying(), 2);
    const auto events = world.Audio().Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::PlayOneShot);
    EXPECT_EQ(events[0].clip, "Click");
    // The source's volume times the call's own: 0.8 x 0.5 = 0.4. The second call names none, and
    // its event shows the source's 0.8 unscaled.
    EXPECT_FLOAT_EQ(events[0].volume, 0.4f);
    EXPECT_FLOAT_EQ(events[1].volume, 0.8f);
    EXPECT_FALSE(events[0].loop);

    source.loop = true;  // one-shots never loop
    // 0.25 s at sixty frames a second is 15 frames. Had the one-shots taken on the source's loop
    // flag, the wait would run into its cap of 60.
    EXPECT_EQ(test::FramesUntil(
                  world, [&] { return source.OneShotsPlaying() == 0; }, 60),
              15);
    EXPECT_EQ(Log(world).Count(Kind::End, "Click"), 2u);

    // Stop reaches one-shots too; more than the limit cuts the oldest, never grows.
    source.Play();
    // No frame is stepped from here to the end of the test, so no click can run out by itself. The
    // three beyond the limit each cut an older one, which gives the three Stop events below.
    for (int i = 0; i < AudioSource::kMaxOneShots + 3; ++i) source.PlayOneShot(click);
    EXPECT_EQ(source.OneShotsPlaying(), AudioSource::kMaxOneShots);
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Click"), 3u);
    source.Stop();
    EXPECT_EQ(source.OneShotsPlaying(), 0);
    EXPECT_FALSE(source.IsPlaying());
    // The three cut earlier plus the full set that Stop just ended. The main clip gets its own
    // Stop event, and no voice stays in use.
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Click"), 3u + AudioSource::kMaxOneShots);
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Music"), 1u);
    EXPECT_EQ(Log(world).VoicesInUse(), 0u);
}

// The game's sources switch sounds by setting the clip and playing it when it is not playing,
// and let a loop end by switching loop off.
TEST(Audio, ReassigningTheClipCutsItAndLoopOffLetsItEnd) {
    HeadlessWorld world;
    auto walk = Clip("Walk", 1.0f), run = Clip("Run", 1.0f);
    AudioSource& source = MakeSource(world, "Body", walk);
    source.loop = true;
    source.Play();
    // 90 frames are 1.5 s of a one-second clip, so it must have wrapped once to be still playing.
    world.Step(90);  // one and a half loops
    ASSERT_TRUE(source.IsPlaying());
    // Assigning the field is all that happens here; the source has to notice by itself that the
    // voice it runs belongs to another clip.
    source.clip = run;
    EXPECT_FALSE(source.IsPlaying()) << "a new clip is not playing until played";
    source.Play();
    world.Step();
    source.clip = walk;
    world.Step();  // the frame's advance cuts the run clip even if nobody asks
    // One Stop for each cut: Walk when run took its place, Run in the frame stepped after walk
    // came back. Neither is logged twice.
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Walk"), 1u);
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Run"), 1u);

    source.Play();
    // Leaves the new Walk voice at 0.5 s of 1 s, so with the loop off there are 30 more frames to
    // go.
    world.Step(30);
    source.loop = false;  // finishes the pass it is in, then ends
    EXPECT_EQ(test::FramesUntil(
                  world, [&] { return !source.IsPlaying(); }, 300),
              30);
    // The clip ran out, so this is an End; the Stop counted for Walk above came from the cut.
    EXPECT_EQ(Log(world).Count(Kind::End, "Walk"), 1u);
}

TEST(Audio, PlayOnAwakeFromDataAndSwitchingOffStopsVoices) {
    // A template names its clip by asset name; the WAV comes from the assets root.
    TempRoot root("audio_awake");
    // 2205 samples at 22050 a second make the 0.1 s that Length() must report further down.
    std::vector<float> samples(2205, 0.25f);
    // The four underscores hold the place of the RIFF size, which is known only once the rest has
    // been appended.
    std::string wav = "RIFF____WAVEfmt ";
    // Appends the value's bytes as they lie in memory, which on a little-endian machine is the
    // order WAV files use.
    auto put32 = [&](std::uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The format chunk in file order: its size of 16, float samples, one channel, the rate, 22050
    // x 4 = 88200 bytes a second, 4 bytes a frame and 32 bits. The comma operator runs the calls
    // from left to right, so the fields must stay in this sequence.
    put32(16), put16(3), put16(1), put32(22050), put32(22050 * 4), put16(4), put16(32);
    wav += "data";
    put32(static_cast<std::uint32_t>(samples.size() * 4));
    wav.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 4);
    // The RIFF size leaves out the tag and the size field themselves, hence the 8 bytes less.
    const std::uint32_t riff = static_cast<std::uint32_t>(wav.size() - 8);
    std::memcpy(wav.data() + 4, &riff, 4);
    root.Write("sounds/Hum.wav", wav);
    root.Write("templates/Humming.json", R"({"name": "Humming", "components": [
        {"type": "AudioSource", "clip": "Hum", "loop": true, "volume": 0.5, "spatialBlend": 1}]})");
    root.Write("templates/Quiet.json", R"({"name": "Quiet", "components": [
        {"type": "AudioSource", "clip": "Hum", "playOnAwake": false}]})");

    HeadlessWorld world(test::Options(root.path.string()));
    auto humming = world.Instantiate("Humming", {1, 2, 3}, engine::math::kIdentity);
    auto quiet = world.Instantiate("Quiet", {}, engine::math::kIdentity);
    ASSERT_TRUE(humming && quiet);
    AudioSource& hum = *humming->GetComponent<AudioSource>();
    // The Humming template does not mention playOnAwake, so this shows that it is on by default;
    // Quiet, which switches it off, must log no event.
    EXPECT_TRUE(hum.IsPlaying());
    EXPECT_FALSE(quiet->GetComponent<AudioSource>()->IsPlaying());
    ASSERT_EQ(world.Audio().Events().size(), 1u);
    const auto& played = world.Audio().Events()[0];
    EXPECT_EQ(played.clip, "Hum");
    EXPECT_EQ(played.source, "Humming");
    EXPECT_FLOAT_EQ(played.volume, 0.5f);
    EXPECT_TRUE(played.loop);
    EXPECT_FLOAT_EQ(hum.clip->Length(), 0.1f);

    // The device gets the voice's position every frame.
    humming->GetTransform().SetPosition({4, 5, 6});
    world.Step();
    const engine::VoiceParams* params = Log(world).ParamsOf(played.voice);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->position, engine::Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(params->spatialBlend, 1.0f);

    // Hiding stops it; showing again does not replay (it woke once); destroying stops a replay.
    humming->SetActive(false);
    // Counted without stepping the world: switching the object off stops the voice at once, not in
    // the next frame.
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Hum"), 1u);
    humming->SetActive(true);
    EXPECT_FALSE(hum.IsPlaying());
    hum.Play();
    // The voice is playing again, so the destruction accounts for the second Stop. The references
    // to the object and its source are not used after this.
    world.Destroy(*humming);
    world.Step();
    EXPECT_EQ(Log(world).Count(Kind::Stop, "Hum"), 2u);
    EXPECT_EQ(Log(world).VoicesInUse(), 0u);
    EXPECT_EQ(world.Log().Count(engine::LogLevel::Error), 0);
}

TEST(Audio, SourceSwitchedOffOrWithoutClipWarnsAndPlaysNothing) {
    HeadlessWorld world;
    AudioSource& off = MakeSource(world, "Off", Clip("Beep", 1.0f));
    off.SetEnabled(false);
    // Both ways to play are tried on a switched-off source and then on one without a clip. A
    // refusal is a warning naming the object, and nothing reaches the output's log.
    off.Play();
    off.PlayOneShot(Clip("Click", 0.1f));
    AudioSource& empty = MakeSource(world, "Empty", nullptr);
    empty.Play();
    empty.PlayOneShot(nullptr);
    EXPECT_TRUE(world.Audio().Events().empty());
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Warning, "'Off': the source is switched off"));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Warning, "'Empty': no clip"));
}

// Builds a WAV by fields so each broken case differs from a good file in one place.
struct WavSpec {
    // The defaults describe a good file: 16-bit mono, 4000 frames at 8000 a second, which is 0.5 s
    // in 8000 bytes.
    std::uint16_t format = 1, channels = 1, bits = 16;
    std::uint32_t rate = 8000;
    std::uint32_t frames = 4000;
    // Added to the correct value, not put in its place, so a case that changes the channels or the
    // rate still gets a matching byte rate.
    int byteRateDelta = 0;
    int dataSizeDelta = 0;  // claims more (or fewer) data bytes than written
    bool riff = true;
    bool dataBeforeFormat = false;
};

// Builds the two chunks apart from each other so that they can be joined in either order. Sizes
// and rates are derived from the fields, which keeps a changed field from breaking a second thing
// by accident.
std::string MakeWav(const WavSpec& s) {
    std::string fmtChunk, data, out;
    auto put32 = [](std::string& to, std::uint32_t v) { to.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::string& to, std::uint16_t v) { to.append(reinterpret_cast<const char*>(&v), 2); };
    // Bytes in one frame: 1 x 16 / 8 = 2 by default, 2 x 32 / 8 = 8 for stereo float.
    const std::uint16_t align = static_cast<std::uint16_t>(s.channels * s.bits / 8);
    fmtChunk = "fmt ";
    put32(fmtChunk, 16), put16(fmtChunk, s.format), put16(fmtChunk, s.channels), put32(fmtChunk, s.rate);
    // Summed as int so that a negative delta subtracts, then turned back for writing. The default
    // gives 8000 x 2 = 16000, and a delta of 2 makes it 16002.
    put32(fmtChunk, static_cast<std::uint32_t>(static_cast<int>(s.rate * align) + s.byteRateDelta));
    put16(fmtChunk, align), put16(fmtChunk, s.bits);
    const std::size_t bytes = static_cast<std::size_t>(s.frames) * align;
    data = "data";
    // Only the claimed size takes the delta; the bytes written stay the same. With 8000 bytes of
    // data, +100 claims 8100 and runs past the end, while -1 claims 7999, which does not divide
    // into 2-byte frames.
    put32(data, static_cast<std::uint32_t>(static_cast<int>(bytes) + s.dataSizeDelta));
    data.append(bytes, '\0');
    out = s.riff ? "RIFF" : "RIFX";
    // Counted from what is really written, so a false data size stays the only lie: 4 for "WAVE",
    // 24 for the format chunk and 8008 for the data chunk make 8036 by default.
    put32(out, static_cast<std::uint32_t>(4 + fmtChunk.size() + data.size()));
    out += "WAVE";
    out += s.dataBeforeFormat ? data + fmtChunk : fmtChunk + data;
    return out;
}

TEST(Audio, WavFilesLoadWithTheirLengthAndBrokenOnesNameTheFileAndFault) {
    struct Case {
        const char* name;
        WavSpec format;
        float length;       // when it loads
        const char* error;  // part of the message when it does not
    };
    // Each broken file departs from the defaults in one field, and its text is the part of the
    // message that names that fault. ZeroRate also gets a byte rate of 0, which is consistent, so
    // the rate itself has to be refused.
    const Case cases[] = {
        {"Mono16", {}, 0.5f, nullptr},
        {"StereoFloat", {.format = 3, .channels = 2, .bits = 32, .rate = 44100, .frames = 11025}, 0.25f, nullptr},
        {"NotRiff", {.riff = false}, 0, "not a RIFF/WAVE file"},
        {"EightBit", {.bits = 8}, 0, "16-bit PCM or 32-bit float"},
        {"Surround", {.channels = 6}, 0, "6 channels"},
        {"BadByteRate", {.byteRateDelta = 2}, 0, "byte rate"},
        {"Truncated", {.dataSizeDelta = 100}, 0, "runs past the end"},
        {"OddData", {.dataSizeDelta = -1}, 0, "whole number of 2-byte frames"},
        {"DataFirst", {.dataBeforeFormat = true}, 0, "before the format chunk"},
        {"ZeroRate", {.rate = 0}, 0, "sample rate 0"},
    };
    TempRoot root("audio_wav");
    // The case's name serves as file name, asset name and, below, as the clip's name or part of
    // the error.
    for (const Case& c : cases) root.Write(std::string("sounds/") + c.name + ".wav", MakeWav(c.format));
    root.Write("sounds/Empty.wav", "");
    HeadlessWorld world(test::Options(root.path.string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto clip = world.Assets().Find<AudioClip>(c.name, &error);
        if (!c.error) {
            ASSERT_TRUE(clip) << error;
            EXPECT_EQ(clip->Name(), c.name);
            EXPECT_FLOAT_EQ(clip->Length(), c.length);
            EXPECT_EQ(clip->Channels(), c.format.channels);
        } else {
            EXPECT_FALSE(clip);
            // The file has to be named along with the fault, since whoever reads the log may see
            // only this message.
            EXPECT_NE(error.find(std::string(c.name) + ".wav"), std::string::npos) << error;
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    std::string error;
    // A file of no bytes has no header to read, and must be reported like any other that is not a
    // WAV.
    EXPECT_FALSE(world.Assets().Find<AudioClip>("Empty", &error));
    EXPECT_NE(error.find("Empty.wav: not a RIFF/WAVE file"), std::string::npos) << error;
    // A sound that is not there gets its own wording, so it cannot be mistaken for one that is
    // there but broken.
    EXPECT_FALSE(world.Assets().Find<AudioClip>("Missing", &error));
    EXPECT_NE(error.find("no sound named 'Missing'"), std::string::npos) << error;

    // A template naming a broken clip fails to load as a whole, naming the field.
    root.Write("templates/Broken.json",
               R"({"name": "Broken", "components": [{"type": "AudioSource", "clip": "Truncated"}]})");
    EXPECT_FALSE(world.Instantiate("Broken", {}, engine::math::kIdentity));
    EXPECT_TRUE(world.Log().Contains(engine::LogLevel::Error, "Truncated.wav")) << world.Log().Entries().back().text;
    // The failed load must leave no half-built object behind in the world.
    EXPECT_EQ(world.ObjectCount(), 0u);
}

TEST(Audio, SynthesisIsDeterministicAndShapesAsAsked) {
    namespace synth = engine::synth;
    // The same seed must give the same samples, one by one, and the next seed different ones.
    const auto a = synth::NoiseBurst(0.1f, 42), b = synth::NoiseBurst(0.1f, 42), c = synth::NoiseBurst(0.1f, 43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // This exact value pins the generator: a change would alter every shipped sound.
    EXPECT_EQ(synth::NoiseSource(1).NextBits(), 270369u);

    auto tone = synth::Tone(synth::Wave::Sine, 441.0f, 0.5f);
    ASSERT_EQ(tone.size(), static_cast<std::size_t>(synth::kSampleRate / 2));
    // kSampleRate / 441 is one period in samples, and a quarter of that is where a sine starting
    // at zero peaks.
    EXPECT_NEAR(tone[synth::kSampleRate / 441 / 4], 1.0f, 0.01f);  // a quarter period in: the crest
    // The attack rises from silence, so the first sample must be exactly 0; the end of the release
    // is only held to be close to it.
    synth::Shape(tone, {.attack = 0.1f, .decay = 0.1f, .sustain = 0.5f, .release = 0.1f});
    EXPECT_EQ(tone.front(), 0.0f);
    EXPECT_LT(std::abs(tone.back()), 0.01f);

    auto mix = synth::Silence(0.1f);
    // The 0.2 s tone goes in where the 0.1 s of silence ends, so MixInto has to lengthen the
    // buffer to 0.3 s, three tenths of the sample rate.
    synth::MixInto(mix, synth::Tone(synth::Wave::Square, 100.0f, 0.2f, 2.0f), 1.0f, 0.1f);
    EXPECT_EQ(mix.size(), static_cast<std::size_t>(synth::kSampleRate * 3 / 10));
    synth::Normalize(mix, 0.5f);
    EXPECT_FLOAT_EQ(*std::max_element(mix.begin(), mix.end()), 0.5f);
    // The buffer is moved into the clip, so every check on mix has to come before this.
    const auto clip = synth::ToClip("Buzz", std::move(mix));
    EXPECT_NEAR(clip->Length(), 0.3f, 1e-4f);
}

TEST(Audio, SwappedOutputTakesOverTheLiveVoices) {
    HeadlessWorld world;
    auto& listenerObject = world.CreateObject("Ears");
    listenerObject.AddComponent<engine::AudioListener>();
    listenerObject.GetTransform().SetPosition({0, 1.7f, 0});
    AudioSource& source = MakeSource(world, "Engine", Clip("Rotor", 5.0f));
    source.loop = true;
    source.Play();
    // 60 frames put the voice 1 s into its five-second clip, the position the new output must be
    // handed.
    world.Step(60);

    auto device = std::make_unique<engine::NullAudioOutput>([] { return 0.0; });
    // Taken before the move, since SetOutput receives the ownership. It is good for as long as the
    // world keeps this output.
    const engine::NullAudioOutput* fake = device.get();
    world.Audio().SetOutput(std::move(device));
    // Checked before any step: the swap itself starts the live voice on the new output, without
    // waiting for the next frame or another Play.
    ASSERT_EQ(fake->Events().size(), 1u);
    EXPECT_EQ(fake->Events()[0].clip, "Rotor");
    const engine::VoiceParams* params = fake->ParamsOf(fake->Events()[0].voice);
    ASSERT_NE(params, nullptr);
    EXPECT_NEAR(params->startAt, 1.0, 1e-4) << "the voice carries on where it was";
    // A stopped game clock has to reach the device as a frozen output. The same step also brings
    // it the listener's position.
    world.Time().timeScale = 0.0f;
    world.Step();
    EXPECT_TRUE(fake->Frozen());
    EXPECT_TRUE(fake->Listener().present);
    EXPECT_EQ(fake->Listener().position, engine::Vec3(0, 1.7f, 0));
}

// The player's volumes reach the mixer's buses through the settings; each voice names its bus,
// and an output swapped in takes the gains too.
TEST(Audio, SettingsVolumesReachTheBusesAndVoicesNameTheirBus) {
    HeadlessWorld world;
    AudioSource& effect = MakeSource(world, "Gun", Clip("Shot", 1.0f));
    AudioSource& music = MakeSource(world, "Band", Clip("Tune", 5.0f));
    music.bus = engine::AudioBus::Music;
    effect.Play();
    music.Play();
    // Lets the first frame send its volumes, so that the number read below is a steady base for
    // counting changes.
    world.Step();
    const engine::NullAudioOutput& out = Log(world);
    const int changes = out.VolumeChanges();
    engine::Settings& settings = world.Settings();
    // FindSetting's result is followed unchecked, so both names must exist. Two settings change
    // here, but they go out together as one change.
    settings.Set(*engine::FindSetting("masterVolume"), 0.5f);
    settings.Set(*engine::FindSetting("musicVolume"), 0.2f);
    world.Step();
    EXPECT_EQ(out.VolumeChanges(), changes + 1) << "applied once, in the next frame";
    EXPECT_FLOAT_EQ(out.Volumes().Gain(engine::AudioBus::Effects), 0.5f);
    // The music bus has its own volume multiplied by the master's: 0.2 x 0.5 = 0.1. Effects has
    // just the master's 0.5, its own volume being untouched.
    EXPECT_FLOAT_EQ(out.Volumes().Gain(engine::AudioBus::Music), 0.1f);
    world.Step(3);
    EXPECT_EQ(out.VolumeChanges(), changes + 1) << "unchanged settings are not sent again";
    // Events stand in the order of the Play calls, so the first is the gun's voice and the second
    // the band's.
    EXPECT_EQ(out.ParamsOf(out.Events()[0].voice)->bus, engine::AudioBus::Effects);
    EXPECT_EQ(out.ParamsOf(out.Events()[1].voice)->bus, engine::AudioBus::Music);
    EXPECT_FLOAT_EQ(out.Events()[1].volume, 1.0f) << "events keep the source's own volume";

    auto device = std::make_unique<engine::NullAudioOutput>([] { return 0.0; });
    const engine::NullAudioOutput* fake = device.get();
    world.Audio().SetOutput(std::move(device));
    // Read without a step in between, so the swap itself must hand the gains over.
    EXPECT_FLOAT_EQ(fake->Volumes().master, 0.5f);
}

// The headless log is a ring: however long the run, it keeps the newest kMaxEvents in order and
// counts the rest as dropped, so memory stays put.
TEST(Audio, NullOutputKeepsTheNewestEventsInOrderOnceItsRingIsFull) {
    double now = 0.0;
    // The clock reads now through a reference, so setting now to t before each call gives event t
    // the time t. That lets the checks below tell which events were kept.
    engine::NullAudioOutput log([&] { return now; });
    const auto clip = Clip("Tick", 0.1f);
    const std::string longName = "A source name longer than any small-string buffer";
    // Event t is a Play when t is even and its End when odd; sources alternate per voice, so
    // a short name lands on slots a long one held.
    auto sourceAt = [&](std::size_t t) { return (t / 2) % 2 ? std::string("S") : longName; };
    constexpr std::size_t kMax = engine::NullAudioOutput::kMaxEvents;
    // An odd total whatever the ring's size, so the last event is a Play whose voice is not ended.
    const std::size_t total = 2 * kMax + 1001;  // past two whole rings, off the boundary
    engine::VoiceParams params;
    // Set by the Play at an even t and ended at the odd t right after it, so the loop has to begin
    // at an even number.
    engine::VoiceId voice;
    for (std::size_t t = 0; t < total; ++t) {
        now = static_cast<double>(t);
        if (t % 2 == 0) {
            const std::string source = sourceAt(t);
            params.source = source;
            voice = log.Play(*clip, params);
        } else {
            log.End(voice);
        }
    }

    const auto events = log.Events();
    ASSERT_EQ(events.size(), kMax);
    // What is lost is everything before the last kMax events, here kMax + 1001 of them. The oldest
    // one kept therefore bears that number as its time.
    EXPECT_EQ(log.DroppedEvents(), total - kMax);
    EXPECT_EQ(events.front().time, static_cast<double>(total - kMax));
    EXPECT_EQ(events.back().time, static_cast<double>(total - 1));
    std::size_t seen = 0;
    for (const auto& e : events) {
        // Counts the event as seen and gives the number it must carry: the first one kept is
        // number total - kMax.
        const std::size_t t = total - kMax + seen++;
        // One plain test of all four fields, ended at the first mismatch, so that a shifted ring
        // reports a single failure and not one for each event.
        if (e.time != static_cast<double>(t) || e.kind != (t % 2 ? Kind::End : Kind::Play) || e.source != sourceAt(t) ||
            e.clip != "Tick") {
            ADD_FAILURE() << "event " << seen - 1 << " is " << e.time << " " << engine::ToString(e.kind) << " '"
                          << e.source << "', expected " << t;
            break;
        }
    }
    // Confirms that the loop went through the whole ring and did not break off early.
    EXPECT_EQ(seen, kMax);
    EXPECT_EQ(events[kMax - 1].time, events.back().time);
    // Counting has to cover the kept events only, not all that were ever logged. Plays and Ends
    // are the only kinds here, so together they fill the ring.
    EXPECT_EQ(log.Count(Kind::Play, "Tick") + log.Count(Kind::End), kMax);

    // Done on a full ring that has wrapped. The next event must come back as the first and only
    // one, with its own time and name and nothing from the slot's earlier use.
    log.ClearEvents();
    EXPECT_TRUE(log.Events().empty());
    now = 1e6;
    params.source = "After";
    log.Play(*clip, params);
    ASSERT_EQ(log.Events().size(), 1u);
    EXPECT_EQ(log.Events()[0].time, 1e6);
    EXPECT_EQ(log.Events()[0].source, "After");
}
}  // namespace
