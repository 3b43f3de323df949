# Opens a frame exported by the explorer (F9, Shift+F9 or --export to .glb or .gltf, with or
# without instancing) in Blender as the explorer shows it. Tried with Blender 3.4.1 (Debian 12);
# written for 3.4 and later. It needs numpy, as Blender's own glTF import does (Debian package
# python3-numpy where Blender uses the system's Python). No add-on to install:
#
#   blender --python tools/blender/import_tessary.py -- FILE.glb
#   blender -b --python tools/blender/import_tessary.py -- FILE.glb --render OUT.png [--size WxH]
#
# It replaces the startup scene with the frame: each mesh once, its instances made by geometry
# nodes from points that carry their placements (hundreds of thousands import in seconds, where
# one object per instance takes Blender minutes), the view as the active camera with its field
# of view and clip range, the render size of the view's aspect (1024 wide unless --size says),
# the explorer's light as a sun without shadows, a faint ambient light, and the white the
# explorer clears to as the background. With --render it renders the frame to OUT.png (and,
# run with -b, quits).

import base64
import json
import math
import os
import struct
import sys
import time

import bpy
import numpy

GLB_MAGIC = 0x46546C67
JSON_CHUNK = 0x4E4F534A
BIN_CHUNK = 0x004E4942
INSTANCING = "EXT_mesh_gpu_instancing"
LIGHTS = "KHR_lights_punctual"
UNLIT = "KHR_materials_unlit"
FLOAT = 5126
COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
INDEX_TYPES = {5121: numpy.uint8, 5123: numpy.uint16, 5125: numpy.uint32}
TRIANGLES = 4
LINES = 1
DEFAULT_WIDTH = 1024
# The explorer lights every surface with its ambient colour (about 0.3 of its diffuse one in
# the example worlds) at half strength, adding in the colours as shown, and clears to white;
# this much grey of world light gives about the same in linear light.
AMBIENT = 0.03
BACKGROUND = (1.0, 1.0, 1.0, 1.0)
# A diffuse surface in Blender sends back 1/pi of a sun's strength, in the explorer all of it.
SUN_STRENGTH = math.pi
RENDER_SAMPLES = 16


def arguments():
    words = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    options = {"file": None, "render": None, "size": None}
    i = 0
    while i < len(words):
        if words[i] in ("--render", "--size") and i + 1 < len(words):
            options[words[i][2:]] = words[i + 1]
            i += 2
        else:
            options["file"] = words[i]
            i += 1
    if options["file"] is None:
        raise SystemExit("usage: blender --python import_tessary.py -- FILE.glb "
                         "[--render OUT.png] [--size WxH]")
    return options


def read_gltf(path):
    """The file's JSON and its one buffer's bytes."""
    with open(path, "rb") as file:
        data = file.read()
    if len(data) >= 12 and struct.unpack_from("<I", data, 0)[0] == GLB_MAGIC:
        gltf, binary, offset = None, b"", 12
        while offset + 8 <= len(data):
            length, kind = struct.unpack_from("<II", data, offset)
            chunk = data[offset + 8:offset + 8 + length]
            if kind == JSON_CHUNK:
                gltf = json.loads(chunk)
            elif kind == BIN_CHUNK:
                binary = chunk
            offset += 8 + length
        if gltf is None:
            raise SystemExit(path + ": a binary glTF file without its JSON chunk")
        return gltf, binary
    gltf = json.loads(data)
    buffers = gltf.get("buffers", [])
    if not buffers:
        return gltf, b""
    uri = buffers[0].get("uri", "")
    if uri.startswith("data:"):
        return gltf, base64.b64decode(uri.split(",", 1)[1])
    with open(os.path.join(os.path.dirname(path), uri), "rb") as file:
        return gltf, file.read()


def accessor_array(gltf, binary, index):
    """The accessor's values as an array of one row per element."""
    accessor = gltf["accessors"][index]
    view = gltf["bufferViews"][accessor["bufferView"]]
    width = COMPONENTS[accessor["type"]]
    kind = numpy.float32 if accessor["componentType"] == FLOAT else INDEX_TYPES[
        accessor["componentType"]]
    count = accessor["count"]
    start = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
    item = numpy.dtype(kind).itemsize * width
    stride = view.get("byteStride", item)
    raw = numpy.frombuffer(binary, dtype=numpy.uint8, count=stride * (count - 1) + item,
                           offset=start)
    rows = numpy.lib.stride_tricks.as_strided(raw, shape=(count, item), strides=(stride, 1))
    return numpy.ascontiguousarray(rows).view(kind).reshape(count, width)


def linear(channel):
    # The explorer lights and shows colours as they are written; Blender works in linear light.
    return channel / 12.92 if channel <= 0.04045 else ((channel + 0.055) / 1.055) ** 2.4


def make_material(description):
    pbr = description.get("pbrMetallicRoughness", {})
    r, g, b, a = pbr.get("baseColorFactor", [1.0, 1.0, 1.0, 1.0])
    colour = (linear(r), linear(g), linear(b), 1.0)
    material = bpy.data.materials.new(description.get("name", "material"))
    material.use_nodes = True
    material.use_backface_culling = True
    nodes = material.node_tree.nodes
    links = material.node_tree.links
    output = nodes["Material Output"]
    shader = nodes["Principled BSDF"]
    if UNLIT in description.get("extensions", {}):
        nodes.remove(shader)
        shader = nodes.new("ShaderNodeEmission")
        shader.inputs["Color"].default_value = colour
        links.new(shader.outputs["Emission"], output.inputs["Surface"])
    else:
        shader.inputs["Base Color"].default_value = colour
        shader.inputs["Metallic"].default_value = pbr.get("metallicFactor", 1.0)
        roughness = pbr.get("roughnessFactor", 1.0)
        shader.inputs["Roughness"].default_value = roughness
        if roughness >= 1.0:
            # The explorer draws such a surface without highlights at all.
            for name in ("Specular", "Specular IOR Level"):
                if name in shader.inputs:
                    shader.inputs[name].default_value = 0.0
    if description.get("alphaMode") == "BLEND":
        # Blended by a constant alpha, as the explorer draws fading and see-through items.
        transparent = nodes.new("ShaderNodeBsdfTransparent")
        mix = nodes.new("ShaderNodeMixShader")
        mix.inputs["Fac"].default_value = a
        links.new(transparent.outputs["BSDF"], mix.inputs[1])
        links.new(shader.outputs[0], mix.inputs[2])
        links.new(mix.outputs["Shader"], output.inputs["Surface"])
        material.blend_method = "BLEND"
        material.shadow_method = "NONE"
        material.show_transparent_back = False
    material.diffuse_color = (colour[0], colour[1], colour[2], a)
    return material


def make_mesh(gltf, binary, index, materials):
    """One Blender mesh of all the glTF mesh's primitives, each with its material."""
    description = gltf["meshes"][index]
    positions, normals, faces, edges, face_materials = [], [], [], [], []
    mesh = bpy.data.meshes.new(description.get("name", "mesh"))
    offset = 0
    for primitive in description["primitives"]:
        attributes = primitive["attributes"]
        points = accessor_array(gltf, binary, attributes["POSITION"])
        if "indices" in primitive:
            corners = accessor_array(gltf, binary, primitive["indices"]).reshape(-1)
        else:
            corners = numpy.arange(len(points), dtype=numpy.uint32)
        mode = primitive.get("mode", TRIANGLES)
        slot = len(mesh.materials)
        mesh.materials.append(materials[primitive["material"]]
                              if "material" in primitive else None)
        if mode == TRIANGLES:
            triangles = corners[:len(corners) // 3 * 3].reshape(-1, 3) + offset
            faces.append(triangles)
            face_materials.append(numpy.full(len(triangles), slot, dtype=numpy.int32))
        elif mode == LINES:
            edges.append(corners[:len(corners) // 2 * 2].reshape(-1, 2) + offset)
        positions.append(points)
        normals.append(accessor_array(gltf, binary, attributes["NORMAL"])
                       if "NORMAL" in attributes else numpy.zeros_like(points))
        offset += len(points)
    vertices = numpy.concatenate(positions) if positions else numpy.zeros((0, 3))
    faces = numpy.concatenate(faces) if faces else numpy.zeros((0, 3), dtype=numpy.uint32)
    edges = numpy.concatenate(edges) if edges else numpy.zeros((0, 2), dtype=numpy.uint32)
    mesh.from_pydata(vertices.tolist(), edges.tolist(), faces.tolist())
    if len(faces):
        mesh.polygons.foreach_set("material_index", numpy.concatenate(face_materials))
        mesh.polygons.foreach_set("use_smooth", numpy.ones(len(faces), dtype=bool))
        if hasattr(mesh, "use_auto_smooth"):
            mesh.use_auto_smooth = True
        mesh.normals_split_custom_set_from_vertices(numpy.concatenate(normals).tolist())
    mesh.update()
    return mesh


def euler_xyz(quaternions):
    """Blender's XYZ Euler angles of unit quaternions (x, y, z, w), one row each."""
    x, y, z, w = (quaternions[:, i].astype(numpy.float64) for i in range(4))
    r00 = 1 - 2 * (y * y + z * z)
    r10 = 2 * (x * y + z * w)
    r20 = 2 * (x * z - y * w)
    r21 = 2 * (y * z + x * w)
    r22 = 1 - 2 * (x * x + y * y)
    r11 = 1 - 2 * (x * x + z * z)
    r12 = 2 * (y * z - x * w)
    upright = numpy.abs(r20) < 0.999999
    about_x = numpy.where(upright, numpy.arctan2(r21, r22), numpy.arctan2(-r12, r11))
    about_y = numpy.arcsin(numpy.clip(-r20, -1.0, 1.0))
    about_z = numpy.where(upright, numpy.arctan2(r10, r00), 0.0)
    return numpy.stack([about_x, about_y, about_z], axis=1).astype(numpy.float32)


class Placements:
    """The placements of one mesh's instances as translations, rotations and scales."""

    def __init__(self):
        self.translations, self.rotations, self.scales, self.name = [], [], [], None

    def add(self, translation, rotation, scale, name):
        self.translations.append(numpy.asarray(translation, dtype=numpy.float32).reshape(-1, 3))
        self.rotations.append(numpy.asarray(rotation, dtype=numpy.float32).reshape(-1, 4))
        self.scales.append(numpy.asarray(scale, dtype=numpy.float32).reshape(-1, 3))
        if self.name is None:
            self.name = name.split(".")[0] if name else "instances"

    def count(self):
        return sum(len(t) for t in self.translations)


def gather_instances(gltf, binary, scene):
    """Each mesh's instances; nodes placed by a matrix, returned apart."""
    placements, by_matrix = {}, []
    for index in scene.get("nodes", []):
        node = gltf["nodes"][index]
        if "mesh" not in node:
            continue
        group = placements.setdefault(node["mesh"], Placements())
        instancing = node.get("extensions", {}).get(INSTANCING)
        if instancing is not None:
            attributes = instancing["attributes"]
            count = gltf["accessors"][next(iter(attributes.values()))]["count"]
            translation = (accessor_array(gltf, binary, attributes["TRANSLATION"])
                           if "TRANSLATION" in attributes else numpy.zeros((count, 3)))
            rotation = (accessor_array(gltf, binary, attributes["ROTATION"])
                        if "ROTATION" in attributes else numpy.tile([0, 0, 0, 1], (count, 1)))
            scale = (accessor_array(gltf, binary, attributes["SCALE"])
                     if "SCALE" in attributes else numpy.ones((count, 3)))
            group.add(translation, rotation, scale, node.get("name"))
        elif "matrix" in node:
            by_matrix.append(node)
        else:
            group.add(node.get("translation", [0, 0, 0]), node.get("rotation", [0, 0, 0, 1]),
                      node.get("scale", [1, 1, 1]), node.get("name"))
    return placements, by_matrix


def new_socket(group, name, in_out):
    if hasattr(group, "interface"):
        group.interface.new_socket(name, in_out=in_out, socket_type="NodeSocketGeometry")
    elif in_out == "INPUT":
        group.inputs.new("NodeSocketGeometry", name)
    else:
        group.outputs.new("NodeSocketGeometry", name)


def named_vector(nodes, name):
    attribute = nodes.new("GeometryNodeInputNamedAttribute")
    attribute.data_type = "FLOAT_VECTOR"
    attribute.inputs["Name"].default_value = name
    return [output for output in attribute.outputs if output.enabled][0]


def instancing_group(template):
    """Geometry nodes that put the template on every point, turned and scaled by the point's
    "rotation" and "scale" attributes."""
    group = bpy.data.node_groups.new(template.name + " instances", "GeometryNodeTree")
    new_socket(group, "Geometry", "INPUT")
    new_socket(group, "Geometry", "OUTPUT")
    nodes, links = group.nodes, group.links
    given = nodes.new("NodeGroupInput")
    result = nodes.new("NodeGroupOutput")
    info = nodes.new("GeometryNodeObjectInfo")
    info.inputs["Object"].default_value = template
    on_points = nodes.new("GeometryNodeInstanceOnPoints")
    links.new(given.outputs[0], on_points.inputs["Points"])
    links.new(info.outputs["Geometry"], on_points.inputs["Instance"])
    links.new(named_vector(nodes, "rotation"), on_points.inputs["Rotation"])
    links.new(named_vector(nodes, "scale"), on_points.inputs["Scale"])
    links.new(on_points.outputs["Instances"], result.inputs[0])
    return group


def instance_object(name, template, placements, root):
    translations = numpy.concatenate(placements.translations)
    points = bpy.data.meshes.new(name + " points")
    points.vertices.add(len(translations))
    points.vertices.foreach_set("co", translations.reshape(-1))
    for attribute, values in (("rotation", euler_xyz(numpy.concatenate(placements.rotations))),
                              ("scale", numpy.concatenate(placements.scales))):
        layer = points.attributes.new(attribute, "FLOAT_VECTOR", "POINT")
        layer.data.foreach_set("vector", values.reshape(-1))
    points.update()
    holder = bpy.data.objects.new(name, points)
    holder.parent = root
    bpy.context.scene.collection.objects.link(holder)
    modifier = holder.modifiers.new("Instances", "NODES")
    modifier.node_group = instancing_group(template)
    return holder


def clear_scene():
    for collection in (bpy.data.objects, bpy.data.meshes, bpy.data.materials,
                       bpy.data.cameras, bpy.data.lights, bpy.data.node_groups):
        for item in list(collection):
            collection.remove(item)


def set_up_view(gltf, scene_description, root, size):
    scene = bpy.context.scene
    camera_node = next((gltf["nodes"][i] for i in scene_description.get("nodes", [])
                        if "camera" in gltf["nodes"][i]), None)
    aspect = 4.0 / 3.0
    if camera_node is not None:
        perspective = gltf["cameras"][camera_node["camera"]].get("perspective", {})
        data = bpy.data.cameras.new(camera_node.get("name", "View"))
        data.sensor_fit = "VERTICAL"
        data.angle_y = perspective.get("yfov", math.radians(45.0))
        data.clip_start = perspective.get("znear", 0.1)
        data.clip_end = perspective.get("zfar", 1000.0)
        aspect = perspective.get("aspectRatio", aspect)
        camera = bpy.data.objects.new(data.name, data)
        camera.parent = root
        scene.collection.objects.link(camera)
        scene.camera = camera
    width, height = DEFAULT_WIDTH, round(DEFAULT_WIDTH / aspect)
    if size:
        width, height = (int(side) for side in size.lower().split("x"))
    scene.render.resolution_x, scene.render.resolution_y = width, height
    scene.render.resolution_percentage = 100

    lights = gltf.get("extensions", {}).get(LIGHTS, {}).get("lights", [])
    for index in scene_description.get("nodes", []):
        node = gltf["nodes"][index]
        reference = node.get("extensions", {}).get(LIGHTS)
        if reference is None:
            continue
        description = lights[reference["light"]]
        data = bpy.data.lights.new(node.get("name", "Light"), "SUN")
        data.color = description.get("color", [1.0, 1.0, 1.0])
        data.energy = description.get("intensity", 1.0) * SUN_STRENGTH
        # The explorer casts no shadows.
        data.use_shadow = False
        sun = bpy.data.objects.new(data.name, data)
        x, y, z, w = node.get("rotation", [0, 0, 0, 1])
        sun.rotation_mode = "QUATERNION"
        sun.rotation_quaternion = (w, x, y, z)
        sun.parent = root
        scene.collection.objects.link(sun)

    world = scene.world or bpy.data.worlds.new("World")
    scene.world = world
    world.use_nodes = True
    nodes, links = world.node_tree.nodes, world.node_tree.links
    nodes.clear()
    # The camera sees the explorer's white; everything else is lit by a faint ambient grey.
    path = nodes.new("ShaderNodeLightPath")
    seen = nodes.new("ShaderNodeBackground")
    seen.inputs["Color"].default_value = BACKGROUND
    lit = nodes.new("ShaderNodeBackground")
    lit.inputs["Color"].default_value = (AMBIENT, AMBIENT, AMBIENT, 1.0)
    mix = nodes.new("ShaderNodeMixShader")
    output = nodes.new("ShaderNodeOutputWorld")
    links.new(path.outputs["Is Camera Ray"], mix.inputs["Fac"])
    links.new(lit.outputs["Background"], mix.inputs[1])
    links.new(seen.outputs["Background"], mix.inputs[2])
    links.new(mix.outputs["Shader"], output.inputs["Surface"])

    scene.render.engine = "BLENDER_EEVEE"
    scene.eevee.taa_render_samples = RENDER_SAMPLES
    scene.view_settings.view_transform = "Standard"


def import_frame(path, size):
    started = time.time()
    gltf, binary = read_gltf(path)
    scene_description = gltf["scenes"][gltf.get("scene", 0)]
    clear_scene()
    # glTF's y axis points up, Blender's z axis: the frame hangs from an empty turned about x.
    root = bpy.data.objects.new("Tessary frame", None)
    root.rotation_euler = (math.pi / 2.0, 0.0, 0.0)
    bpy.context.scene.collection.objects.link(root)

    materials = [make_material(m) for m in gltf.get("materials", [])]
    placements, by_matrix = gather_instances(gltf, binary, scene_description)
    templates = bpy.data.collections.new("Tessary meshes")
    bpy.context.scene.collection.children.link(templates)
    instances = 0
    for mesh_index, group in placements.items():
        mesh = make_mesh(gltf, binary, mesh_index, materials)
        template = bpy.data.objects.new(mesh.name, mesh)
        templates.objects.link(template)
        if group.count():
            instance_object(group.name, template, group, root)
            instances += group.count()
    for node in by_matrix:
        mesh = bpy.data.objects[gltf["meshes"][node["mesh"]].get("name", "mesh")].data
        placed = bpy.data.objects.new(node.get("name", "instance"), mesh)
        placed.matrix_basis = [node["matrix"][row::4] for row in range(4)]
        placed.parent = root
        bpy.context.scene.collection.objects.link(placed)
        instances += 1
    # The meshes themselves are drawn only through their instances.
    templates.hide_render = True
    templates.hide_viewport = True
    set_up_view(gltf, scene_description, root, size)
    print("Imported %d instances of %d meshes from '%s' in %.2f s"
          % (instances, len(placements), path, time.time() - started))


def main():
    options = arguments()
    import_frame(options["file"], options["size"])
    if options["render"]:
        started = time.time()
        bpy.context.scene.render.filepath = os.path.abspath(options["render"])
        bpy.ops.render.render(write_still=True)
        print("Rendered '%s' in %.2f s" % (options["render"], time.time() - started))


main()
