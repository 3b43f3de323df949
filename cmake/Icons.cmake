# PNG pictures of the programs' SVG icons, rendered when the project is built: the sizes the
# desktop's icon theme looks for, and the window icons compiled into the programs.
find_program(TESSARY_RSVG_CONVERT rsvg-convert REQUIRED)

set(TESSARY_ICONS_DIR ${PROJECT_SOURCE_DIR}/packaging/icons)

# The SVG drawn for `size` pixels: an icon's own small drawing (NAME-16.svg) where a render of
# the large one blurs.
function(tessary_icon_source name size result)
    set(small ${TESSARY_ICONS_DIR}/${name}-${size}.svg)
    if(EXISTS ${small})
        set(${result} ${small} PARENT_SCOPE)
    else()
        set(${result} ${TESSARY_ICONS_DIR}/${name}.svg PARENT_SCOPE)
    endif()
endfunction()

# tessary_render_icon(<name> <size> <png>): a rule that renders icon <name> as <png>, <size>
# pixels square, in the calling folder.
function(tessary_render_icon name size png)
    tessary_icon_source(${name} ${size} svg)
    add_custom_command(OUTPUT ${png}
        COMMAND ${TESSARY_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${svg}
        DEPENDS ${svg}
        VERBATIM)
endfunction()

# tessary_add_window_icons(<target> <name> <sizes...>): compiles icon <name> at those sizes into
# <target> as PNG data, returned by `std::vector<std::string_view> WindowIconPngs()`, smallest
# first.
function(tessary_add_window_icons target name)
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/window-icons)
    set(pngs)
    foreach(size IN LISTS ARGN)
        tessary_render_icon(${name} ${size} ${folder}/${name}-${size}.png)
        list(APPEND pngs ${folder}/${name}-${size}.png)
    endforeach()
    set(source ${folder}/WindowIconPngs.cpp)
    add_custom_command(OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${source} "-DFILES=${pngs}"
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedPngs.cmake
        DEPENDS ${pngs} ${PROJECT_SOURCE_DIR}/cmake/EmbedPngs.cmake
        VERBATIM)
    target_sources(${target} PRIVATE ${source})
endfunction()
