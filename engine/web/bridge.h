// The functions of the page's script (duelvane_web.js) the browser build calls. Colours go as
// 0xRRGGBBAA; positions of drawing in device pixels of the canvas.
#pragma once

#include <cstdint>

extern "C" {
// The page.
char* dv_page_href();  // freed by the caller
double dv_now_ms();
int dv_fonts_ready();
void dv_install_input();
void dv_canvas_size(float* css_width, float* css_height, float* ratio);
void dv_drive_answer(int token, const char* answer);
void dv_vibrate(int ms);
int dv_open_url(const char* url);

// Drawing.
void dv_begin_frame(int r, int g, int b);
void dv_clip_push(float x, float y, float w, float h);
void dv_clip_pop();
void dv_rounded(float x, float y, float w, float h, float radius, std::uint32_t top,
                std::uint32_t bottom, int fill_method, float fill_amount);
void dv_shadow(float x, float y, float w, float h, float radius, float blur, std::uint32_t color);
void dv_picture_bytes(double id, const void* bytes, int length);
void dv_picture_asset(double id, const char* path);
void dv_picture_release(double id);
int dv_picture_state(double id, int* width, int* height);
void dv_picture_draw(double id, float x, float y, float w, float h, std::uint32_t tint,
                     int fill_method, float fill_amount);
int dv_measure(const char* text, int bold, int px);
void dv_text(const char* text, int bold, int px, float x, float y_middle, std::uint32_t color);

// Sounds.
int dv_audio_open(const char* clip);
void dv_audio_close(int id);
void dv_audio_play(int id, float volume);
void dv_audio_stop(int id);
int dv_audio_playing(int id);
void dv_audio_volume(int id, float volume);

// The splash video.
int dv_video_open(const char* path);
int dv_video_state(int id, int* width, int* height);
double dv_video_duration(int id);  // 0 until known
int dv_video_frame(int id);
void dv_video_close(int id);
void dv_video_draw(int id, float x, float y, float w, float h, float alpha);

// Local storage (keys carry the store's prefix).
char* dv_store_get(const char* key);  // null when absent; freed by the caller
void dv_store_set(const char* key, const char* value);
void dv_store_delete(const char* key);
void dv_store_clear(const char* prefix);

// Web requests.
void dv_fetch(int id, const char* method, const char* url, const char* body,
              const char* headers_json, double max_bytes, double connect_ms, double idle_ms);
void dv_fetch_cancel(int id);

// WebSocket links.
void dv_ws_open(int id, const char* url, double max_bytes);
void dv_ws_send(int id, const void* bytes, int length);
void dv_ws_close(int id, int polite);
}
