// The Android reader of the launch hand-off: the launching intent's extra "gameInitData", read
// through JNI from the activity SDL runs in. Compiled only for Android.
#if defined(__ANDROID__)

#include <SDL_system.h>
#include <jni.h>

#include "game/backend/LaunchData.h"

namespace game {

namespace {

// Fetches the extra gameInitData from the activity's intent through a chain of JNI calls and
// returns it as UTF-8 text. The text stays unset when the environment, activity, intent or extra
// is missing, and is empty when the extra exists but yields no string. Each Read asks the activity
// again and keeps nothing between calls.
class AndroidLaunchDataReader : public LaunchDataReader {
  public:
    LaunchHandOff Read() override {
        LaunchHandOff h;
        h.kind = LaunchHandOff::Kind::IntentExtra;
        auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
        auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!env || !activity)
            return h;
        jclass activityClass = env->GetObjectClass(activity);
        jmethodID getIntent =
            env->GetMethodID(activityClass, "getIntent", "()Landroid/content/Intent;");
        jobject intent = env->CallObjectMethod(activity, getIntent);
        jclass intentClass = env->FindClass("android/content/Intent");
        jstring key = env->NewStringUTF("gameInitData");
        jmethodID hasExtra = env->GetMethodID(intentClass, "hasExtra", "(Ljava/lang/String;)Z");
        // getIntent can return null, so intent is tested before hasExtra is called on it and again
        // before its reference is released.
        if (intent && env->CallBooleanMethod(intent, hasExtra, key)) {
            jmethodID getExtras =
                env->GetMethodID(intentClass, "getExtras", "()Landroid/os/Bundle;");
            jobject extras = env->CallObjectMethod(intent, getExtras);
            jclass bundleClass = env->FindClass("android/os/Bundle");
            jmethodID getString = env->GetMethodID(bundleClass, "getString",
                                                   "(Ljava/lang/String;)Ljava/lang/String;");
            // Bundle.getString gives null when the stored value is not a String, for example an
            // integer extra.
            auto value = static_cast<jstring>(env->CallObjectMethod(extras, getString, key));
            if (value) {
                // The text is taken as UTF-8 bytes (String.getBytes(UTF_8)), not through
                // GetStringUTFChars, whose "modified UTF-8" breaks characters outside the BMP.
                jclass stringClass = env->FindClass("java/lang/String");
                jmethodID getBytes =
                    env->GetMethodID(stringClass, "getBytes", "(Ljava/lang/String;)[B");
                jstring charset = env->NewStringUTF("UTF-8");
                auto bytes =
                    static_cast<jbyteArray>(env->CallObjectMethod(value, getBytes, charset));
                jsize n = env->GetArrayLength(bytes);
                // The length counts bytes, not characters: a text of one "é" gives n = 2. A Java
                // array has no terminator, so n alone sets the size of the string.
                std::string text(static_cast<std::size_t>(n), '\0');
                env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(text.data()));
                h.text = std::move(text);
                env->DeleteLocalRef(bytes);
                env->DeleteLocalRef(charset);
                env->DeleteLocalRef(stringClass);
                env->DeleteLocalRef(value);
            } else {
                // Empty text differs from unset text: OpenOtherApp enters guest mode only when the
                // text is unset, and passes an empty one on to the JSON reader.
                h.text = std::string();
            }
            env->DeleteLocalRef(bundleClass);
            env->DeleteLocalRef(extras);
        }
        // Local references otherwise last until the native call returns to Java, which for SDL's
        // main function is the end of the game, so they are released by hand.
        env->DeleteLocalRef(key);
        env->DeleteLocalRef(intentClass);
        if (intent)
            env->DeleteLocalRef(intent);
        env->DeleteLocalRef(activityClass);
        // SDL_AndroidGetActivity hands out a local reference that the caller has to release.
        env->DeleteLocalRef(activity);
        return h;
    }
};

}  // namespace

std::unique_ptr<LaunchDataReader> MakeAndroidLaunchDataReader() {
    return std::make_unique<AndroidLaunchDataReader>();
}

}  // namespace game

#endif  // __ANDROID__
