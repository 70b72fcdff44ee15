#pragma once
// CarBody: the shaped body of a car, from the lines in its row of the car table. When the car is
// created (after CarSetup has laid it out) it gives the Body, Glass, Trim, Bright and door parts
// their meshes, built round the car's own wheels, and moves the lamps, plate and badge onto the
// body's own places. The same lines give the same meshes in the garage, the cities and online.
#include "platform/engine/engine.h"
#include "platform/engine/reflect.h"
#include "platform/render/car_body_mesh.h"

namespace engine {
// The lines as the car table writes them: {"style": "Coupe", "bonnetHeight": 0.86, ...}.
template <> struct Codec<content::CarBodyShape> {
    static constexpr ParamKind kind = ParamKind::Other;
    static std::string name() { return "car body"; }
    static Value read(const content::CarBodyShape& v);
    static void write(content::CarBodyShape& v, const Json& j, const RefResolver&);
};
} // namespace engine

namespace vehicle {

class CarBody : public engine::Component {
public:
    engine::content::CarBodyShape lines;

    // The lines with the car's layout (size, wheels) filled in from the car itself.
    engine::content::CarBodyShape shape() const;
    // Shapes the body again (done once on creation).
    void apply();

    static void bind(engine::TypeBuilder<CarBody>& t);
    void onCreate() override { apply(); }
};

} // namespace vehicle
