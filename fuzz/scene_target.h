// Scene and template documents, read with every component type of the game registered, as the game reads
// its scenes and the templates of its resources folder. Promises checked: a refused document says why and
// leaves nothing behind; a template that is read can be written out again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_file.h"

namespace nl::fuzz {

// One input; a broken promise goes to Broken().
inline void FuzzScene(Engine& engine, const uint8_t* data, size_t size) {
    Json doc;
    try {
        doc = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return;  // what ReadJsonFile reports as not valid JSON
    }
    const bool isTemplate = doc.is_object() && doc.contains("object");
    SceneFileReader reader(engine, "fuzz.json");
    if (isTemplate) {
        GameObject* root = reader.ReadTemplate(doc, {});
        if (root) {
            // JSON has no infinities: one in the object read is a number that did not fit its field.
            const Json written = WriteObjectJson(root);
            if (std::string bad = NonFiniteNumber(written, ""); !bad.empty())
                Broken("every field read from a document holds a finite number", bad);
            (void)written.dump();
            engine.DestroyImmediate(root);
        } else {
            Expect(reader.error().rfind("fuzz.json: ", 0) == 0, "a refused template is named in the message",
                   reader.error());
        }
    } else {
        nl::Scene* scene = engine.CreateStagingScene("Fuzz");
        if (!reader.ReadScene(doc, scene))
            Expect(reader.error().rfind("fuzz.json: ", 0) == 0, "a refused scene is named in the message",
                   reader.error());
        engine.DiscardStagingScene(scene);
    }
    // Templates an input instantiates are loaded from the resources folder once and kept; everything the
    // input itself made must be gone.
    engine.RunFrame(0.02f);
}

}  // namespace nl::fuzz
