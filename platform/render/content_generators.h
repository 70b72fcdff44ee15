#pragma once
// Content made by name at start-up instead of art files. Every name below is deterministic: the
// same name gives the same pixels, vertices and samples on every run and machine. A name outside
// this grammar (or a number out of range) makes nothing, and the asset library reports no asset.
//
// Colours are "#rrggbb" or "#rrggbbaa". Seeds are decimal integers from 0 to 2147483647.
//
// Textures (64 x 64 pixels; append "@<size>", 4 to 1024, for another size: "carbon@256")
//   solid/#c
//   checker/#a/#b/<cells>            cells along each side, 1-64
//   stripes/#a/#b/<count>/<h|v|d>    count pairs of bands, 1-64: horizontal, vertical, diagonal
//   gradient/#a/#b/<h|v|r>           left to right, top to bottom, or from the centre out
//   dots/#a/#b/<count>               dots of #b on #a, count along each side, 1-32
//   metallic/#c                      brushed metal
//   noise/<seed>[/#a/#b]             smooth cloudy noise between two colours (greys by default)
//   camo/<seed>[/#a/#b/#c]           three-tone blotches (woodland colours by default)
//   carbon[/#a/#b]                   carbon-fibre weave (dark greys by default)
//   flames[/#base/#flame]            flames rising from the bottom edge (orange on black by default)
//   neon/#c                          a glow fading from the centre to transparent (neon projectors)
//   shadow                           a soft-edged black rounded rectangle (contact shadows)
//   atlas/<cells>/<seed>             cells x cells tiles of distinct colours, 1-32, for atlas offsets
//   columns/#a/#b[/#c...]            2-16 equal columns of the colours, left to right (kerb variants)
//   facade/#wall/#glass/<columns>/<rows>/<seed>
//                                    a wall of columns x rows windows (1-32 each); alpha below one
//                                    marks the windows lit at night, brighter the lower it is
//   badge                            the game's badge: a car against a setting sun (its icon)
//
// Sprites
//   sprite/<texture name>            the whole texture: "sprite/solid/#ff0000"
//   icon/<picture>                   64 x 64 pictures: avatar/<0-63>, coin, gold, fuel/<0-3>,
//                                    check, cross, lock, star, sound-on, sound-off,
//                                    selected, unselected (the two looks of a toggle button)
//
// Sprite sets (inline pictures of a text display; "<sprite=i>" shows entry i)
//   sprites/<sprite name>[+<sprite name>...]     "sprites/icon/avatar/3", "sprites/icon/coin+icon/gold"
//
// Meshes (metres; +Y up, +Z forward)
//   box                              1 x 1 x 1, centred on the origin
//   plane                            1 x 1 in XZ, facing up
//   quad                             1 x 1 in XY, facing -Z (towards a camera that looks along +Z)
//   cylinder/<segments>              radius 0.5, height 1 along Y, 3-256 segments
//   cone/<segments>                  radius 0.5 at the base, height 1, 3-256 segments
//   sphere/<rings>                   radius 0.5, rings 3-128, twice as many segments
//   wheel                            tyre of radius 0.35 and width 0.25, axle along X
//   ramp                             wedge 1 wide and 1 long, rising from 0 at z = -0.5 to 1 at z = 0.5
//   tyre                             tyre of radius 0.35 and width 0.25 with rounded sidewalls, open for a rim
//   rim/<spokes>                     rim inside a tyre, axle along X, 1-12 spokes (0: a slotted steel wheel)
//   car-body                         body with a cabin, 1.8 wide, 4.2 long, 1.4 high, front at +Z
//   car-body/<part>/<style>/...      a shaped car body's part (car_body_mesh.h)
//   tyre-far, rim-far/<spokes>,      the coarser stand-ins of those drawn while they are small on
//   tyre-farther, rim-farther/...,   the screen (Mesh::distantName)
//   car-body-far/..., -farther/...,
//   car-body-farthest/...
//
// Sounds (mono, 22050 Hz)
//   tone/<hz>/<seconds>              sine, 20-20000 Hz, 0.01-30 s, with 5 ms fades
//   click, chime, coin, horn, boom   short effects
//   siren, engine-loop               loops that repeat without a seam
//
// Materials
//   material/<label>[:<texture name>]  a white "Standard" material, optionally with a main texture;
//                                      each label is one shared material
#include "platform/engine/asset.h"
#include "platform/render/sprite_set.h"

#include <memory>
#include <string>

namespace engine {

void installContentGenerators(AssetLibrary& library);

namespace content {
// The generators behind installContentGenerators; each returns null for a name outside its grammar.
std::shared_ptr<Texture> makeTexture(const std::string& name);
std::shared_ptr<Sprite> makeSprite(const std::string& name, AssetLibrary& library);
std::shared_ptr<SpriteSet> makeSpriteSet(const std::string& name, AssetLibrary& library);
std::shared_ptr<Mesh> makeMesh(const std::string& name);
std::shared_ptr<AudioClip> makeSound(const std::string& name);
std::shared_ptr<Material> makeMaterial(const std::string& name, AssetLibrary& library);
} // namespace content

} // namespace engine
