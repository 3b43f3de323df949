#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "foundation/Check.h"
#include "foundation/ChunkedArray.h"
#include "foundation/Mutex.h"
#include "math/Matrix.h"
#include "rendering/DrawItem.h"
#include "rendering/DrawOrder.h"
#include "rendering/Look.h"

// Everything one picture needs, collected without OpenGL: model-view matrices, draw items,
// the light direction and the clear colour. Filled by one or more threads, handed to a render
// thread through a GraphicsContext, drawn once, then deleted by the thread that filled it.
//
// Both arrays are allocated at construction; a growing frame adds chunks to them when they are
// full, up to its limits, without moving what they hold, and keeps them when it is cleared, so a
// frame that is refilled allocates nothing once it has held its largest picture. Items are drawn
// in the order
// DrawOrder defines; the frame keeps a compact sort key per item and orders them all at once
// when the order is first asked for, which gives exactly the order of inserting each item into
// an ordered set, without a heap node per item.
class GraphicsFrame {
    // Holds the order lock for a scope unless the calling thread holds an ExclusiveFill.
    class OrderHold {
    public:
        explicit OrderHold(GraphicsFrame& frame);
        ~OrderHold();
        OrderHold(const OrderHold&) = delete;
        OrderHold& operator=(const OrderHold&) = delete;

    private:
        Mutex* locked;
    };

public:
    struct Capacities {
        std::uint32_t matrices;
        std::uint32_t items;
    };

    // The explorer's frames start at this size and grow up to its limits: as many matrices as
    // its instance tree has nodes (every drawn instance adds one) and the same share of items
    // per matrix as at the start. Dense worlds need hundreds of thousands.
    static constexpr Capacities explorerCapacities{100000, 120000};
    static constexpr Capacities explorerLimits{2000000, 2400000};
    // AddMatrix's answer when the matrix array is full.
    static constexpr std::uint32_t noMatrix = 0xFFFFFFFF;

    // A frame of fixed size.
    GraphicsFrame(std::uint32_t maxMatrices, std::uint32_t maxItems);
    // A frame that starts with `initial` and grows up to `limits`.
    GraphicsFrame(Capacities initial, Capacities limits);
    GraphicsFrame(const GraphicsFrame&) = delete;
    GraphicsFrame& operator=(const GraphicsFrame&) = delete;
    // Waits until the render thread is done with the frame.
    ~GraphicsFrame();

    // Waits, like the destructor, until the render thread is done with the frame, then empties
    // it for refilling: no matrices or items, default light and clear colour. The arrays stay,
    // so a frame thread that refills two frames in turn allocates nothing per frame once they
    // have grown, and a little of the memory beyond what the frame held is warmed for a fuller
    // frame to come.
    void Clear();

    // Returns the new matrix's index, or noMatrix (counted as dropped) when the array is full
    // and at its limit.
    std::uint32_t AddMatrix(const Matrix4& modelView);
    // Copies the item in and sets its frame and index. An item beyond the limit, or one whose
    // matrix index names no matrix of this frame (such as noMatrix), is dropped and counted.
    void AddDrawItem(const DrawItem& item);

    // Holds the frame's order lock while one caller adds a matrix and the items drawn with it:
    // the frame thread adds every drawn instance's meshes this way, one lock per instance
    // rather than one per mesh. The additions behave as AddMatrix and AddDrawItem.
    class Filler {
    public:
        explicit Filler(GraphicsFrame& frame) : frame(frame), hold(frame) {}
        std::uint32_t AddMatrix(const Matrix4& modelView) { return frame.Store(modelView); }
        void AddDrawItem(const DrawItem& item) { frame.Store(item); }

    private:
        GraphicsFrame& frame;
        OrderHold hold;
    };

    // Holds the order lock for one thread that fills the whole frame: while it lives, that
    // thread's additions (and its OrderedItems) take no lock of their own, and other threads'
    // wait until it ends. The explorer's frame thread fills a frame with hundreds of thousands
    // of instances; an atomic lock and unlock for each was a fifth of its time.
    class ExclusiveFill {
    public:
        explicit ExclusiveFill(GraphicsFrame& frame);
        ~ExclusiveFill();
        ExclusiveFill(const ExclusiveFill&) = delete;
        ExclusiveFill& operator=(const ExclusiveFill&) = delete;

    private:
        GraphicsFrame& frame;
    };

    // A run of consecutive items, all of one scale level, lying within a box in eye
    // coordinates: the items one subtree of instances added, which a reader may pass over
    // together. Groups nest: those opened while a group is open lie within its run, and are
    // the groups after it up to `endGroup`.
    struct ItemGroup {
        std::uint32_t firstItem;
        std::uint32_t endItem;  // one past its last item
        std::uint32_t endGroup;
        std::int32_t scaleLevel;
        std::array<float, 3> centre;
        std::array<float, 3> half;  // the box's half sides
    };
    static constexpr std::uint32_t noGroup = 0xFFFFFFFF;

    // Starts a group of the items added from now on, which the caller promises are of
    // `scaleLevel` and lie within the box, until CloseGroup. Returns noGroup, and groups nothing,
    // when the groups are at their limit.
    std::uint32_t OpenGroup(std::int32_t scaleLevel, const std::array<float, 3>& centre,
                            const std::array<float, 3>& half);
    // Ends the group; groups opened after it must be closed first.
    void CloseGroup(std::uint32_t group);
    std::uint32_t GroupCount() const { return groupCount; }
    const ItemGroup& GetGroup(std::uint32_t index) const {
        TESSARY_CHECK(index < groupCount, index, groupCount);
        return groups[index];
    }

    // Takes out the items whose entry in `removed` (one per item, in the order they were added)
    // is set; those left keep their order. The matrices stay; the groups go.
    void RemoveItems(std::span<const std::uint8_t> removed);
    // The triangles of the mesh items.
    std::uint64_t TriangleCount() const { return triangleCount; }

    const Matrix4& GetMatrix(std::uint32_t index) const;
    std::uint32_t MatrixCount() const { return matrixCount; }
    std::uint32_t ItemCount() const { return itemCount; }
    // The items in the order they were added.
    const DrawItem& GetItem(std::uint32_t index) const;
    std::uint32_t DroppedMatrices() const { return droppedMatrices; }
    std::uint32_t DroppedItems() const { return droppedItems; }
    // How far the arrays may grow (their fixed size for a frame that does not grow).
    Capacities Limits() const { return {matrices.Limit(), items.Limit()}; }

    // The items in drawing order, valid until the next item is added. The first call after
    // additions orders them; a filling thread may call it before the hand-over so that the
    // render thread finds the frame ordered.
    std::span<const DrawItem* const> OrderedItems();

    // Held from hand-over to a render thread until the frame has been drawn and presented.
    Mutex& RenderLock() { return renderLock; }

    // The direction to the light in eye coordinates (w = 0).
    const Vector4& Light() const { return light; }
    void SetLight(const Vector4& direction) { light = direction; }
    const std::array<float, 3>& ClearColour() const { return clearColour; }
    void SetClearColour(const std::array<float, 3>& colour) { clearColour = colour; }
    // The world's up direction in eye coordinates (w = 0), where the studio look puts its
    // zenith and takes its sky light from.
    const Vector4& Up() const { return up; }
    void SetUp(const Vector4& direction) { up = direction; }
    // The size, in eye units, of the surroundings the viewer is in: 1 for the instance the
    // viewer is in, more just after stepping into a smaller one. The studio look's haze
    // thickens over a number of them, so it looks the same at every depth of a world.
    float ViewScale() const { return viewScale; }
    void SetViewScale(float scale) { viewScale = scale; }
    // The pixels a length of one eye unit across the view spans at a distance of one
    // (FocalPixels in rendering/MeshVersionChoice.h), by which meshes added from now on choose
    // the version they are drawn with; 0, as until set, draws every mesh whole.
    float FocalPixels() const { return focalPixels; }
    void SetFocalPixels(float pixels) { focalPixels = pixels; }
    // Classic unless set.
    const Look& GetLook() const { return look; }
    void SetLook(const Look& chosen) { look = chosen; }

    // The matrices of a scale level above 0 are shrunk towards the eye, which keeps their
    // numbers small and leaves the picture as it is; multiplying a level's eye coordinates by
    // its scale gives the eye coordinates the levels share, as a file for other tools needs.
    // 1 for level 0 and for levels never set.
    double LevelScale(std::int32_t level) const;
    void SetLevelScale(std::int32_t level, double scale);

private:
    // The additions, with orderLock held by the caller. They only copy: the items' sort keys
    // are made when the order is first asked for, on the thread that draws the frame.
    std::uint32_t Store(const Matrix4& modelView) {
        CheckNotHandedOver();
        if (matrixCount == matrices.Capacity() && !matrices.Grow()) {
            ++droppedMatrices;
            return noMatrix;
        }
        matrices[matrixCount] = modelView;
        return matrixCount++;
    }
    void Store(const DrawItem& item) {
        CheckNotHandedOver();
        if (item.matrixIndex >= matrixCount || (itemCount == items.Capacity() && !items.Grow())) {
            ++droppedItems;
            return;
        }
        triangleCount += Triangles(item);
        DrawItem* entry =
            std::construct_at(reinterpret_cast<DrawItem*>(items[itemCount].bytes), item);
        entry->frame = this;
        entry->frameIndex = itemCount++;
    }

    // Storage for an item that is not touched until the item is added.
    struct alignas(DrawItem) ItemSlot {
        unsigned char bytes[sizeof(DrawItem)];
    };

    static std::uint64_t Triangles(const DrawItem& item) {
        if (item.kind != DrawItem::meshKind || item.mesh == nullptr) {
            return 0;
        }
        if (item.version == 0) {
            return item.mesh->triangles.size();
        }
        TESSARY_CHECK(item.version <= item.mesh->versions.size(), int{item.version},
                      item.mesh->versions.size());
        return item.mesh->versions[item.version - 1].TriangleCount();
    }
    // A frame handed to a render thread is drawn from as it is: changing it before the render
    // thread gives it back (Clear waits for that) races with the drawing.
    void CheckNotHandedOver() const;
    // Makes room in the keys and the order for every item, keeping the keys made.
    void GrowOrder();
    DrawItem& ItemAt(std::uint32_t index);

    ChunkedArray<Matrix4> matrices;
    std::uint32_t matrixCount = 0;
    ChunkedArray<ItemSlot> items;
    std::uint32_t itemCount = 0;
    std::uint32_t droppedMatrices = 0;
    std::uint32_t droppedItems = 0;
    std::uint64_t triangleCount = 0;
    ChunkedArray<ItemGroup, 4096> groups;
    std::uint32_t groupCount = 0;
    // The sort needs the keys in one array; it grows, with the order, when the frame is ordered.
    std::unique_ptr<DrawOrderKey[]> keys;
    std::uint32_t orderCapacity;
    // Items whose keys are made.
    std::uint32_t keyedCount = 0;
    std::unique_ptr<const DrawItem*[]> ordered;
    std::uint32_t orderedCount = 0;

    // Guards both arrays, the keys and the order while the frame is filled or ordered.
    Mutex orderLock;
    // The thread that holds orderLock through an ExclusiveFill; none otherwise.
    std::atomic<std::thread::id> exclusiveFiller{};
    Mutex renderLock;
    Vector4 light{1.0f, 0.0f, 0.0f, 0.0f};
    std::array<float, 3> clearColour{1.0f, 1.0f, 1.0f};
    Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    float viewScale = 1.0f;
    float focalPixels = 0.0f;
    Look look;
    // Indexed by scale level.
    std::vector<double> levelScales;
};
