#!/usr/bin/env python3
"""Draws the application's SVG artwork (icons, toolbar and list images, flags)
into app/resources and writes tools/cover.svg, the source of images/cover.jpg.

Run by hand when the artwork changes; the build only uses the results.
  python3 app/resources/tools/draw_artwork.py
The cover picture is cover.svg rendered at 752 x 564 and saved as JPEG
(quality 88) with any SVG renderer (QSvgRenderer was used). The capture
sound is written by make_capture_sound.py.
"""
import os, math
R = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
def svg(body, color='#606060', vb='0 0 24 24', w=24, h=24, stroke=True, sw=1.8):
    attrs = f'fill="none" stroke="currentColor" stroke-width="{sw}" stroke-linecap="round" stroke-linejoin="round"' if stroke else 'fill="currentColor"'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="{vb}" color="{color}">\n'
            f'<g {attrs}>\n{body}\n</g>\n</svg>\n')
def put(path, text):
    full = os.path.join(R, path); os.makedirs(os.path.dirname(full), exist_ok=True)
    open(full, 'w').write(text)

# ---------- gear (settings): view box 100 100 824 824, hub at (503.04, 512)
def gear():
    cx, cy = 503.04, 512.0
    teeth = 8; ro, ri = 360.0, 292.0
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = ro if (i % 4) in (1, 2) else ri
        pts.append(f'{cx + r*math.cos(a):.2f},{cy + r*math.sin(a):.2f}')
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="100 100 824 824" color="#606060">\n'
            f'<polygon fill="currentColor" points="{" ".join(pts)}"/>\n</svg>\n')
put('icons/settings.svg', gear())

icons = {
 'app': ('<rect x="3" y="4" width="18" height="14" rx="3"/><path d="M8 18l-2 3M16 18l2 3"/><circle cx="12" cy="11" r="3.5"/><circle cx="12" cy="11" r="1" fill="currentColor"/>', '#477bf5'),
 'photo': ('<rect x="3" y="6" width="18" height="14" rx="2.5"/><path d="M8.5 6l1.5-2.5h4L15.5 6"/><circle cx="12" cy="13" r="3.5"/>', '#477bf5'),
 'document': ('<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>', '#477bf5'),
 'barcode': ('<path d="M4 5v14M7 5v14M10 5v14M14 5v14M16 5v14M20 5v14"/><path d="M2 3h3M19 3h3M2 21h3M19 21h3"/>', '#477bf5'),
 'whiteboard': ('<rect x="3" y="4" width="18" height="12" rx="1.5"/><path d="M12 16v4M8 21l4-1 4 1M7 12l3-3 2 2 4-4"/>', '#477bf5'),
 'book': ('<path d="M12 6c-2-1.5-5-2-8-1.5V19c3-.5 6 0 8 1.5 2-1.5 5-2 8-1.5V4.5c-3-.5-6 0-8 1.5z"/><path d="M12 6v14.5"/>', '#477bf5'),
 'cache-delete': ('<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>', '#ffffff'),
 'cache-move-up': ('<path d="M12 19V5M6 11l6-6 6 6"/>', '#ffffff'),
 'cache-move-down': ('<path d="M12 5v14M6 13l6 6 6-6"/>', '#ffffff'),
 'cache-rotate-left': ('<path d="M4 4v6h6"/><path d="M4.5 10A8 8 0 1 1 6 16.5"/>', '#ffffff'),
 'cache-rotate-right': ('<path d="M20 4v6h-6"/><path d="M19.5 10A8 8 0 1 0 18 16.5"/>', '#ffffff'),
 'checkbox-checked': ('<path d="M5 12.5l4.5 4.5L19 7.5" stroke-width="3"/>', '#ffffff'),
 'eye-open': ('<path d="M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>', '#606060'),
 'eye-closed': ('<path d="M2 12s3.5-7 10-7c2 0 3.7.6 5.1 1.5M22 12s-3.5 7-10 7c-2 0-3.7-.6-5.1-1.5"/><path d="M3 21L21 3"/>', '#606060'),
 'guide': ('<circle cx="12" cy="12" r="9"/><path d="M15.5 8.5l-2 5-5 2 2-5z"/>', '#606060'),
 'help': ('<circle cx="12" cy="12" r="9"/><path d="M9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.7.3-1 .9-1 1.6V14"/><circle cx="12" cy="17.2" r=".6" fill="currentColor"/>', '#606060'),
 'language': ('<circle cx="12" cy="12" r="9"/><path d="M3 12h18M12 3c2.5 2.5 3.5 5.5 3.5 9s-1 6.5-3.5 9c-2.5-2.5-3.5-5.5-3.5-9s1-6.5 3.5-9z"/>', '#606060'),
 'menu-check': ('<path d="M5 12.5l4.5 4.5L19 7.5" stroke-width="2.4"/>', '#326cf3'),
 'menu-dark': ('<path d="M20 14.5A8 8 0 0 1 9.5 4a8 8 0 1 0 10.5 10.5z"/>', '#606060'),
 'menu-light': ('<circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M2 12h2M20 12h2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/>', '#606060'),
 'menu-theme': ('<circle cx="12" cy="12" r="9"/><path d="M12 3a9 9 0 0 1 0 18z" fill="currentColor"/>', '#606060'),
 'menu-update': ('<path d="M20 12a8 8 0 1 1-2.3-5.6"/><path d="M20 4v5h-5"/><path d="M12 8v5l3 2"/>', '#606060'),
 'menu-export': ('<path d="M12 3v12M7 8l5-5 5 5"/><path d="M4 14v5a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-5"/>', '#606060'),
 'menu-export-logs': ('<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 11h6M9 14h6M9 17h3"/>', '#606060'),
 'wifi': ('<path d="M2.5 9a14 14 0 0 1 19 0M5.5 12.5a9.5 9.5 0 0 1 13 0M8.5 16a5 5 0 0 1 7 0"/><circle cx="12" cy="19.5" r="1" fill="currentColor"/>', '#606060'),
}
for name, (body, color) in icons.items():
    put(f'icons/{name}.svg', svg(body, color))

# radio indicators: fixed colours, 16 x 16
def radio(ring, fill, dot):
    d = '<circle cx="8" cy="8" r="2.6" fill="#ffffff"/>'
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">\n'
            f'<circle cx="8" cy="8" r="7.25" fill="{fill}" stroke="{ring}" stroke-width="1.5"/>\n{d if dot else ""}\n</svg>\n')
put('icons/radio-unchecked.svg', radio('#a6abb5', 'none', False))
put('icons/radio-unchecked-hover.svg', radio('#326cf3', 'none', False))
put('icons/radio-checked.svg', radio('#326cf3', '#326cf3', True))
put('icons/radio-checked-hover.svg', radio('#5082f5', '#5082f5', True))

# ---------- images: toolbar (white), lists, cache buttons
tool = {
 'freeze': '<path d="M12 2v20M4 6.5l16 11M20 6.5l-16 11"/><path d="M9.5 3.5L12 6l2.5-2.5M9.5 20.5L12 18l2.5 2.5"/>',
 'thaw': '<path d="M12 3c3 4 6 7.5 6 11a6 6 0 0 1-12 0c0-3.5 3-7 6-11z"/>',
 'brush': '<path d="M14.5 4.5l5 5-8 8-5-5z"/><path d="M6.5 12.5c-2 0-3.5 1.5-3.5 4v3.5h3.5c2.5 0 4-1.5 4-3.5"/>',
 'color': '<path d="M12 3a9 9 0 1 0 0 18c1.5 0 2-1 2-2s-1-1.5-1-2.5 1-1.5 2-1.5h2a4 4 0 0 0 4-4c0-4.5-4-8-9-8z"/><circle cx="7.5" cy="11" r="1.2" fill="currentColor"/><circle cx="10.5" cy="7" r="1.2" fill="currentColor"/><circle cx="15" cy="7.5" r="1.2" fill="currentColor"/>',
 'move': '<path d="M12 2v20M2 12h20M9 5l3-3 3 3M9 19l3 3 3-3M5 9l-3 3 3 3M19 9l3 3-3 3"/>',
 'choose': '<path d="M5 3l14 8-6 1.5L10 19z"/>',
 'rect': '<rect x="4" y="6" width="16" height="12" rx="1"/>',
 'line': '<path d="M5 19L19 5"/>',
 'arrow': '<path d="M5 19L19 5M10 5h9v9"/>',
 'pencil': '<path d="M16 3.5l4.5 4.5L8 20.5H3.5V16z"/><path d="M13.5 6l4.5 4.5"/>',
 'text': '<path d="M5 6V4h14v2M12 4v16M9 20h6"/>',
 'eraser': '<path d="M8.5 20L3 14.5 13.5 4 21 11.5 11.5 21H21"/><path d="M7 10.5l7.5 7.5"/>',
 'clear': '<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13"/>',
 'watermark': '<path d="M12 3c3 4 6 7.5 6 11a6 6 0 0 1-12 0c0-3.5 3-7 6-11z"/><path d="M9 14.5a3 3 0 0 0 3 3"/>',
 'focus': '<path d="M3 8V3h5M16 3h5v5M21 16v5h-5M8 21H3v-5"/><circle cx="12" cy="12" r="3"/>',
 'turn_left': '<path d="M4 4v6h6"/><path d="M4.5 10A8 8 0 1 1 6 16.5"/>',
 'turn_right': '<path d="M20 4v6h-6"/><path d="M19.5 10A8 8 0 1 0 18 16.5"/>',
 'zoom_in': '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21M10.5 7.5v6M7.5 10.5h6"/>',
 'zoom_out': '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21M7.5 10.5h6"/>',
 'full_screen': '<path d="M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6"/>',
 'exit_screen': '<path d="M9 3v6H3M15 3v6h6M21 15h-6v6M3 15h6v6"/>',
 'fit_screen': '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M7 9v-1h2M15 8h2v1M17 15v1h-2M9 16H7v-1"/>',
 'display': '<rect x="3" y="5" width="18" height="14" rx="2"/><path d="M8.5 12h7M9 10v4M15 10v4"/>',
}
for name, body in tool.items():
    put(f'images/{name}.svg', svg(body, '#ffffff'))

lists = {
 'copy': ('<rect x="8" y="8" width="12" height="12" rx="2"/><path d="M16 8V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v10a1 1 0 0 0 1 1h3"/>', '#606060'),
 'open': ('<path d="M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"/>', '#606060'),
 'rename': ('<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13 20h7"/>', '#606060'),
 'photo': ('<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="9" cy="10" r="1.8"/><path d="M21 16l-5-5-8 8"/>', '#606060'),
 'delete': ('<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>', '#606060'),
}
for name, (body, color) in lists.items():
    put(f'images/{name}.svg', svg(body, color))

def filetype(label, colour):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" color="{colour}">\n'
            '<path d="M6 2.5h8.5l4.5 4.5v14.5H6z" fill="#ffffff" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/>\n'
            '<path d="M14.5 2.5V7H19" fill="none" stroke="currentColor" stroke-width="1.4" stroke-linejoin="round"/>\n'
            f'<rect x="3" y="11" width="14" height="7" rx="1.5" fill="currentColor"/>\n'
            f'<text x="10" y="16.6" font-family="DejaVu Sans" font-size="5.2" font-weight="bold" fill="#ffffff" text-anchor="middle">{label}</text>\n'
            '</svg>\n')
put('images/pdf.svg', filetype('PDF', '#e23b2e'))
put('images/excel.svg', filetype('XLS', '#1f9a54'))
put('images/word.svg', filetype('DOC', '#326cf3'))
put('images/video.svg', filetype('MP4', '#8e44ad'))
# the text tool and the txt file type share one picture
put('images/text.svg', svg(tool['text'], '#ffffff'))

trash = '<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>'
selall = '<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M7.5 12.5l3 3 6-6.5"/>'
unselall = '<rect x="3.5" y="3.5" width="17" height="17" rx="3"/><path d="M8 8l8 8M16 8l-8 8"/>'
dn = '<path d="M1.5 1.5L5.5 5.5 9.5 1.5"/>'
up = '<path d="M1.5 5.5L5.5 1.5 9.5 5.5"/>'
for theme, colour in (('light', '#606060'), ('dark', '#c0c0c0')):
    put(f'images/delete-{theme}.svg', svg(trash, colour))
    put(f'images/selectallnormal-{theme}.svg', svg(selall, colour))
    put(f'images/unselectallnormal-{theme}.svg', svg(unselall, colour))
    put(f'images/dn-{theme}.svg', svg(dn, colour, vb='0 0 11 7', w=11, h=7, sw=1.6))
    put(f'images/up-{theme}.svg', svg(up, colour, vb='0 0 11 7', w=11, h=7, sw=1.6))
put('images/deletehover.svg', svg(trash, '#ffffff'))
put('images/deletedisable.svg', svg(trash, '#9c9c9c'))
put('images/selectallhover.svg', svg(selall, '#ffffff'))
put('images/selectealldisabled.svg', svg(selall, '#9c9c9c'))
put('images/unselectallhover.svg', svg(unselall, '#ffffff'))

# ---------- flags, 30 x 20
def flag(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20" viewBox="0 0 30 20">\n'
            '<clipPath id="c"><rect width="30" height="20" rx="2"/></clipPath>\n'
            f'<g clip-path="url(#c)">\n{body}\n</g>\n'
            '<rect x="0.25" y="0.25" width="29.5" height="19.5" rx="2" fill="none" stroke="#000000" stroke-opacity="0.15" stroke-width="0.5"/>\n'
            '</svg>\n')
def hbands(*cols):
    h = 20 / len(cols)
    return '\n'.join(f'<rect y="{i*h:.3f}" width="30" height="{h+0.01:.3f}" fill="{c}"/>' for i, c in enumerate(cols))
def vbands(*cols):
    w = 30 / len(cols)
    return '\n'.join(f'<rect x="{i*w:.3f}" width="{w+0.01:.3f}" height="20" fill="{c}"/>' for i, c in enumerate(cols))
def star(cx, cy, r, colour):
    pts = []
    for i in range(10):
        a = -math.pi/2 + i*math.pi/5
        rr = r if i % 2 == 0 else r*0.4
        pts.append(f'{cx+rr*math.cos(a):.2f},{cy+rr*math.sin(a):.2f}')
    return f'<polygon points="{" ".join(pts)}" fill="{colour}"/>'
flags = {
 'cn': '<rect width="30" height="20" fill="#de2910"/>' + star(6, 6, 3.6, '#ffde00') + star(11.5, 2.8, 1.1, '#ffde00') + star(13.2, 5.2, 1.1, '#ffde00') + star(13.2, 8.4, 1.1, '#ffde00') + star(11.5, 10.6, 1.1, '#ffde00'),
 'tw': '<rect width="30" height="20" fill="#fe0000"/><rect width="15" height="10" fill="#000095"/><circle cx="7.5" cy="5" r="2.6" fill="#ffffff"/>',
 'us': '\n'.join(f'<rect y="{i*20/13:.3f}" width="30" height="{20/13+0.01:.3f}" fill="{"#b22234" if i%2==0 else "#ffffff"}"/>' for i in range(13)) + '<rect width="12" height="10.77" fill="#3c3b6e"/>' + ''.join(f'<circle cx="{1.5+2.25*x}" cy="{1.4+2.0*y}" r="0.45" fill="#ffffff"/>' for x in range(5) for y in range(5)),
 'jp': '<rect width="30" height="20" fill="#ffffff"/><circle cx="15" cy="10" r="6" fill="#bc002d"/>',
 'kr': '<rect width="30" height="20" fill="#ffffff"/><path d="M9.5 10a5.5 5.5 0 0 1 11 0z" fill="#cd2e3a"/><path d="M9.5 10a5.5 5.5 0 0 0 11 0z" fill="#0047a0"/><path d="M4 4l3 2M4 16l3-2M26 4l-3 2M26 16l-3-2" stroke="#000000" stroke-width="1.2"/>',
 'de': hbands('#000000', '#dd0000', '#ffce00'),
 'fr': vbands('#0055a4', '#ffffff', '#ef4135'),
 'it': vbands('#009246', '#ffffff', '#ce2b37'),
 'nl': hbands('#ae1c28', '#ffffff', '#21468b'),
 'ro': vbands('#002b7f', '#fcd116', '#ce1126'),
 'ru': hbands('#ffffff', '#0039a6', '#d52b1e'),
 'pl': hbands('#ffffff', '#dc143c'),
 'es': '<rect width="30" height="20" fill="#aa151b"/><rect y="5" width="30" height="10" fill="#f1bf00"/>',
 'pt': '<rect width="30" height="20" fill="#ff0000"/><rect width="12" height="20" fill="#006600"/><circle cx="12" cy="10" r="3.6" fill="#ffcc00"/><circle cx="12" cy="10" r="2.4" fill="#ff0000"/>',
 'sv': '<rect width="30" height="20" fill="#006aa7"/><rect x="9" width="4" height="20" fill="#fecc00"/><rect y="8" width="30" height="4" fill="#fecc00"/>',
 'tr': '<rect width="30" height="20" fill="#e30a17"/><circle cx="11" cy="10" r="5" fill="#ffffff"/><circle cx="12.3" cy="10" r="4" fill="#e30a17"/>' + star(17.5, 10, 2.2, '#ffffff'),
 'cs': hbands('#ffffff', '#d7141a') + '<path d="M0 0L15 10 0 20z" fill="#11457e"/>',
}
for name, body in flags.items():
    put(f'langs/{name}.svg', flag(body))
put('langs/globe.svg', ('<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20" viewBox="0 0 30 20" color="#606060">\n'
    '<g fill="none" stroke="currentColor" stroke-width="1.3"><circle cx="15" cy="10" r="8"/><path d="M7 10h16M15 2c2.3 2.2 3.2 4.8 3.2 8s-.9 5.8-3.2 8c-2.3-2.2-3.2-4.8-3.2-8s.9-5.8 3.2-8z"/></g>\n</svg>\n'))

# cover artwork (rendered to JPEG by a separate step)
cover = '''<svg xmlns="http://www.w3.org/2000/svg" width="752" height="564" viewBox="0 0 752 564">
<defs>
<linearGradient id="bg" x1="0" y1="0" x2="0.6" y2="1"><stop offset="0" stop-color="#477bf5"/><stop offset="1" stop-color="#1d3f9e"/></linearGradient>
<linearGradient id="page" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e6ecfb"/></linearGradient>
</defs>
<rect width="752" height="564" fill="url(#bg)"/>
<circle cx="640" cy="90" r="170" fill="#ffffff" fill-opacity="0.06"/>
<circle cx="90" cy="520" r="210" fill="#ffffff" fill-opacity="0.05"/>
<g transform="translate(376 214)">
  <path d="M-150 40 L-150 -70 Q-80 -95 0 -70 L0 40 Q-80 15 -150 40 Z" fill="url(#page)"/>
  <path d="M150 40 L150 -70 Q80 -95 0 -70 L0 40 Q80 15 150 40 Z" fill="#ffffff"/>
  <g fill="none" stroke="#9fb5ea" stroke-width="5" stroke-linecap="round">
    <path d="M-125 -45 Q-75 -60 -25 -45"/><path d="M-125 -22 Q-75 -37 -25 -22"/><path d="M-125 1 Q-75 -14 -25 1"/>
    <path d="M25 -45 Q75 -60 125 -45"/><path d="M25 -22 Q75 -37 125 -22"/><path d="M25 1 Q75 -14 125 1"/>
  </g>
  <path d="M0 -70 L0 40" stroke="#c9d6f6" stroke-width="3"/>
  <path d="M-200 -130 v-30 h30 M200 -130 v-30 h-30 M-200 90 v30 h30 M200 90 v30 h-30" fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round" stroke-opacity="0.85"/>
</g>
<text x="376" y="420" font-family="DejaVu Sans" font-size="54" font-weight="bold" fill="#ffffff" text-anchor="middle">Leafwright</text>
<text x="376" y="462" font-family="WenQuanYi Zen Hei" font-size="22" fill="#ffffff" fill-opacity="0.85" text-anchor="middle">文档摄像头扫描</text>
</svg>
'''
open(os.path.join(R, 'tools', 'cover.svg'), 'w').write(cover)
