// Frames of the game window beside a bare Dear ImGui program drawing the same
// number of widgets on the same renderer, each in a process of its own so that
// its peak memory is its own. Run under a display, e.g.
//   xvfb-run -a -s '-screen 0 1280x1024x24' build/bench/bench/pfand_frame_bench [FRAMES [ASSETS]]
// Prints per-frame median and 99th percentile, the game steps alone, peak
// resident memory, and the renderer's allocations in its steady state: once
// for the main screen at rest, once for the work screen with toasts and
// rising gains always in sight (a job pressed every quarter second, a toast a
// second), each beside a bare program drawing as many widgets.
#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <vector>

#include "font_set.h"
#include "game/session.h"
#include "game_window.h"
#include "platform/music_player.h"
#include "platform/settings.h"
#include "platform/toasts.h"
#include "script_runner.h"

// Every C++ allocation of the process, to show that the renderer's frame makes none.
namespace {
std::atomic<long> cppAllocations{0};
std::atomic<long> imguiAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++cppAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;

// What one child process measured.
struct Figures {
    std::vector<double> frames, steps;  // microseconds, one per measured frame
    long widgets = 0;
    long rendererNew = 0, imguiAlloc = 0;
    long peakKb = 0;
    bool ok = false;
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

void* countedAlloc(std::size_t size, void*) {
    ++imguiAllocations;
    return std::malloc(size);
}
void countedFree(void* p, void*) { std::free(p); }

constexpr int kWarmUp = 300;

std::filesystem::path assetsDir = PFAND_ASSETS_DIR;

// What the game window shows while it is measured.
enum class Scene { mainAtRest, notices };

Figures runGame(int frames, Scene shown) {
    Figures figures;
    ImGui::SetAllocatorFunctions(countedAlloc, countedFree);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return figures;
    // Save files of the run go to a folder of its own, never the player's.
    char folder[] = "/tmp/pfand-frame-bench-XXXXXX";
    if (!mkdtemp(folder)) return figures;
    platform::setDataDir(folder);
    game::Session session(assetsDir, game::ClockKind::virtual_);
    if (session.start()) return figures;
    // Into the game scene, past a new game's language question and its first
    // steps, so the frames measured are the main screen's (or the work
    // screen's). A step the game refuses ends the run: its figures would be
    // of another screen.
    headless::ScriptRunner runner(session, std::cerr);
    for (const char* step : {"frames 2", "press Canvas/Spracheauswählen/Sprache0", "frames 1", "press Canvas/Anleitung/Ueberspringen",
                             "frames 1"})
        if (!runner.execute(step)) return figures;
    if (shown == Scene::notices && !runner.execute("press Canvas/Main/Menu/ZuJobs")) return figures;
    desktop::WindowLook look;
    if (look.theme.loadFile(assetsDir / "theme.json")) return figures;
    look.glyphs = desktop::glyphRanges(session.languages());
    look.pictures = assetsDir / "pictures";
    std::string problem;
    auto window = desktop::GameWindow::open(std::move(look), problem);
    if (!window) return figures;
    std::vector<double>& frameTimes = figures.frames;
    std::vector<double>& stepTimes = figures.steps;
    frameTimes.reserve(static_cast<std::size_t>(frames));
    stepTimes.reserve(static_cast<std::size_t>(frames));
    long rendererNew = 0, imguiAlloc = 0;
    for (int i = 0; i < kWarmUp + frames; ++i) {
        const auto begun = Clock::now();
        if (shown == Scene::notices) {
            // A tap on the job as a player would make it, fed so the worker never dies.
            if (i % 15 == 0) {
                runner.execute("set Stats.MomentanesHunger 100");
                runner.execute("set Stats.MomentaneEnergy 100");
                if (!runner.execute("press Canvas/Jobs/Flaschensammler")) return figures;
            }
            if (i % 60 == 0) platform::toast(platform::ToastKind::success, "toast.level_up", {std::int64_t{i}}, "bar_level");
        }
        session.runFrame();
        const auto stepped = Clock::now();
        const long newBefore = cppAllocations.load(), imguiBefore = imguiAllocations.load();
        window->drawFrame(session.loop().scene(), desktop::PointerInput::player);
        const auto drawn = Clock::now();
        if (i < kWarmUp) continue;
        rendererNew += cppAllocations.load() - newBefore;
        imguiAlloc += imguiAllocations.load() - imguiBefore;
        stepTimes.push_back(micros(stepped - begun));
        frameTimes.push_back(micros(drawn - begun));
    }
    figures.widgets = static_cast<long>(window->view().drawnLastFrame());
    figures.rendererNew = rendererNew;
    figures.imguiAlloc = imguiAlloc;
    figures.ok = true;
    window.reset();
    SDL_Quit();
    std::filesystem::remove_all(folder);
    return figures;
}

// The floor: the same window and renderer, Dear ImGui's own widgets, as many
// as the game draws, with the same font at the same size.
Figures runBare(int frames, long widgets) {
    Figures figures;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return figures;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) return figures;
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().Fonts->AddFontFromFileTTF(desktop::FontFiles{}.regular.c_str(), 20.0f);
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    std::vector<double>& frameTimes = figures.frames;
    frameTimes.reserve(static_cast<std::size_t>(frames));
    float value = 0.5f;
    char label[32];
    for (int i = 0; i < kWarmUp + frames; ++i) {
        const auto begun = Clock::now();
        SDL_Event event;
        while (SDL_PollEvent(&event)) ImGui_ImplSDL2_ProcessEvent(&event);
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("bare", nullptr, ImGuiWindowFlags_NoDecoration);
        for (long w = 0; w < widgets; ++w) {
            std::snprintf(label, sizeof label, "Widget %ld", w);
            switch (w % 3) {
                case 0: ImGui::Button(label, ImVec2(240, 40)); break;
                case 1: ImGui::TextUnformatted(label); break;
                default: ImGui::SliderFloat(label, &value, 0, 1); break;
            }
        }
        ImGui::End();
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 27, 33, 48, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(renderer);
        if (i >= kWarmUp) frameTimes.push_back(micros(Clock::now() - begun));
    }
    figures.widgets = widgets;
    figures.ok = true;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return figures;
}

// The child sends its figures through a pipe: counts first, then the samples.
void sendAll(int fd, const void* data, std::size_t bytes) {
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, p, bytes);
        if (n <= 0) return;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
}

bool receiveAll(int fd, void* data, std::size_t bytes) {
    auto* p = static_cast<char*>(data);
    while (bytes > 0) {
        const ssize_t n = read(fd, p, bytes);
        if (n <= 0) return false;
        p += n;
        bytes -= static_cast<std::size_t>(n);
    }
    return true;
}

template <class Run>
Figures inChild(Run run) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Figures figures = run();
        const long header[6] = {figures.ok ? 1L : 0L, figures.widgets, figures.rendererNew, figures.imguiAlloc,
                                static_cast<long>(figures.frames.size()), static_cast<long>(figures.steps.size())};
        sendAll(fds[1], header, sizeof header);
        sendAll(fds[1], figures.frames.data(), figures.frames.size() * sizeof(double));
        sendAll(fds[1], figures.steps.data(), figures.steps.size() * sizeof(double));
        _exit(0);
    }
    close(fds[1]);
    Figures figures;
    long header[6] = {};
    if (receiveAll(fds[0], header, sizeof header)) {
        figures.widgets = header[1];
        figures.rendererNew = header[2];
        figures.imguiAlloc = header[3];
        figures.frames.resize(static_cast<std::size_t>(header[4]));
        figures.steps.resize(static_cast<std::size_t>(header[5]));
        figures.ok = header[0] == 1 && receiveAll(fds[0], figures.frames.data(), figures.frames.size() * sizeof(double)) &&
                     receiveAll(fds[0], figures.steps.data(), figures.steps.size() * sizeof(double));
    }
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    figures.peakKb = usage.ru_maxrss;
    return figures;
}

// Adds one round's figures; peak memory is the largest of the rounds.
void gather(Figures& all, const Figures& round) {
    all.ok = round.ok;
    all.widgets = round.widgets;
    all.rendererNew += round.rendererNew;
    all.imguiAlloc += round.imguiAlloc;
    all.frames.insert(all.frames.end(), round.frames.begin(), round.frames.end());
    all.steps.insert(all.steps.end(), round.steps.begin(), round.steps.end());
    all.peakKb = std::max(all.peakKb, round.peakKb);
}

// One measurement beside its bare floor.
void report(const char* what, const Figures& game, const Figures& bare, int rounds) {
    const double measured = static_cast<double>(game.frames.size());
    const double gameP99 = percentile(game.frames, 0.99), bareP99 = percentile(bare.frames, 0.99);
    std::printf("\n%s: %zu frames each in %d rounds, %ld widgets drawn a frame\n", what, game.frames.size(), rounds, game.widgets);
    std::printf("%-28s %12s %12s %12s\n", "", "median us", "p99 us", "peak MB");
    std::printf("%-28s %12.1f %12.1f %12.1f\n", "game frame (steps+UI+draw)", percentile(game.frames, 0.5), gameP99,
                static_cast<double>(game.peakKb) / 1024);
    std::printf("%-28s %12.1f %12.1f\n", "  game steps alone", percentile(game.steps, 0.5), percentile(game.steps, 0.99));
    std::printf("%-28s %12.1f %12.1f %12.1f\n", "bare Dear ImGui frame", percentile(bare.frames, 0.5), bareP99,
                static_cast<double>(bare.peakKb) / 1024);
    std::printf("p99 ratio game/bare: %.2f (target <= 1.2); peak memory difference: %.1f MB (target <= 20)\n",
                gameP99 / bareP99, static_cast<double>(game.peakKb - bare.peakKb) / 1024);
    std::printf("steady-state allocations a frame in the renderer: %.3f C++, %.3f Dear ImGui\n",
                static_cast<double>(game.rendererNew) / measured, static_cast<double>(game.imguiAlloc) / measured);
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    if (argc > 2) assetsDir = argv[2];
    // Measure the work, not the wait: no vertical sync, real or simulated.
    setenv("SDL_RENDER_VSYNC", "0", 1);
    // The two programs take turns in rounds, so that the host's other work
    // falls on both alike.
    constexpr int kRounds = 5;
    Figures game, bare, busy, busyBare;
    for (int round = 0; round < kRounds; ++round) {
        gather(game, inChild([&] { return runGame(frames / kRounds, Scene::mainAtRest); }));
        gather(busy, inChild([&] { return runGame(frames / kRounds, Scene::notices); }));
        if (!game.ok || !busy.ok) {
            std::fprintf(stderr, "pfand_frame_bench: the game window could not run (is there a display?)\n");
            return 1;
        }
        gather(bare, inChild([&] { return runBare(frames / kRounds, game.widgets); }));
        gather(busyBare, inChild([&] { return runBare(frames / kRounds, busy.widgets); }));
        if (!bare.ok || !busyBare.ok) {
            std::fprintf(stderr, "pfand_frame_bench: the bare program could not run\n");
            return 1;
        }
    }
    report("main screen at rest", game, bare, kRounds);
    report("work screen, toasts and rising gains in sight", busy, busyBare, kRounds);
    return 0;
}

