// The cost of the ways SDL offers to put an 8-bit framebuffer (640 x 480 at scale 2)
// on the screen: the set-up (video, window, and renderer or surface) and one present of
// a whole changed frame through a 256-colour palette. Runs one way per process, so that
// each set-up is timed from a cold start of the video subsystem.
//
//   present_paths surface|software|texture [PRESENTS]
//
//   surface   the window's own surface, SDL's texture framebuffer switched off
//   software  SDL's software renderer and a streaming texture
//   texture   the default renderer (OpenGL where there is one) and a streaming texture
//
// Prints "WAY setup MS present MS" (the present is the mean of PRESENTS, default 200).
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

enum { WIDTH = 640, HEIGHT = 480, SCALE = 2 };

static double Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: present_paths surface|software|texture [PRESENTS]\n");
        return 2;
    }
    const char *way = argv[1];
    int presents = argc > 2 ? std::atoi(argv[2]) : 200;
    bool surfaceWay = std::strcmp(way, "surface") == 0;
    std::vector<uint8_t> frame(size_t(WIDTH) * HEIGHT);
    Uint32 colours[256];

    auto start = std::chrono::steady_clock::now();
    if (surfaceWay)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "present_paths: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window *window = SDL_CreateWindow("present", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, WIDTH * SCALE,
                                          HEIGHT * SCALE, 0);
    SDL_Renderer *renderer = nullptr;
    SDL_Texture *texture = nullptr;
    SDL_Surface *surface = nullptr;
    if (surfaceWay) {
        surface = SDL_GetWindowSurface(window);
    } else {
        Uint32 flags = std::strcmp(way, "software") == 0 ? SDL_RENDERER_SOFTWARE : 0;
        renderer = SDL_CreateRenderer(window, -1, flags);
        if (renderer)
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, WIDTH, HEIGHT);
    }
    if (!window || (!surface && !texture)) {
        std::fprintf(stderr, "present_paths: %s\n", SDL_GetError());
        return 1;
    }
    double setup = Since(start);

    start = std::chrono::steady_clock::now();
    for (int n = 0; n < presents; n++) {
        // Every pixel changes, and the palette too.
        for (size_t i = 0; i < frame.size(); i++)
            frame[i] = uint8_t(i + n);
        for (int i = 0; i < 256; i++)
            colours[i] = 0xFF000000u | Uint32((i + n) & 255) << 16 | Uint32(i) << 8;
        if (surfaceWay) {
            for (int y = 0; y < HEIGHT; y++) {
                uint8_t *first = static_cast<uint8_t *>(surface->pixels) +
                                 size_t(y * SCALE) * surface->pitch;
                Uint32 *out = reinterpret_cast<Uint32 *>(first);
                const uint8_t *source = frame.data() + size_t(y) * WIDTH;
                for (int x = 0; x < WIDTH; x++)
                    out[2 * x] = out[2 * x + 1] = colours[source[x]];
                std::memcpy(first + surface->pitch, first, size_t(WIDTH) * SCALE * 4);
            }
            SDL_UpdateWindowSurface(window);
        } else {
            void *pixels;
            int pitch;
            SDL_LockTexture(texture, nullptr, &pixels, &pitch);
            for (int y = 0; y < HEIGHT; y++) {
                Uint32 *out = reinterpret_cast<Uint32 *>(static_cast<uint8_t *>(pixels) +
                                                         size_t(y) * pitch);
                const uint8_t *source = frame.data() + size_t(y) * WIDTH;
                for (int x = 0; x < WIDTH; x++)
                    out[x] = colours[source[x]];
            }
            SDL_UnlockTexture(texture);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
        }
        SDL_PumpEvents();
    }
    double present = Since(start) / presents;
    std::printf("%-8s setup %7.1f ms  present %6.2f ms\n", way, setup, present);
    return 0;
}
