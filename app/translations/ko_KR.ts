<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="zh_CN">
<context>
    <name>AppMessageBox</name>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>摄像头权限</source>
        <translation>카메라 권한</translation>
    </message>
    <message>
        <source>摄像头权限未允许，是否打开系统设置？</source>
        <translation>카메라 권한이 허용되지 않았습니다. 시스템 설정을 여시겠습니까?</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>카메라가 시스템 또는 조직에 의해 제한되어 있습니다</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>권한 작업을 실행할 수 없습니다. 잠시 후 다시 시도하세요</translation>
    </message>
</context>
<context>
    <name>BarcodeModule</name>
    <message>
        <source>条码</source>
        <translation>바코드</translation>
    </message>
    <message>
        <source>条码扫描，支持单码/多码识别、多种输出格式</source>
        <translation>바코드 스캔: 단일/다중 코드 인식, 다양한 출력 형식 지원</translation>
    </message>
</context>
<context>
    <name>BarcodeSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>접두사 입력</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>스캔</translation>
    </message>
</context>
<context>
    <name>BarcodeViewModel</name>
    <message>
        <source>条码识别功能不可用</source>
        <translation>바코드 인식 기능을 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>无法获取摄像头画面</source>
        <translation>카메라 화면을 가져올 수 없습니다</translation>
    </message>
    <message>
        <source>未识别到条码</source>
        <translation>바코드를 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>저장 실패: %1</translation>
    </message>
    <message>
        <source>未识别到条码或网址</source>
        <translation>바코드 또는 웹 주소를 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>已识别：%1</source>
        <translation>인식 결과: %1</translation>
    </message>
</context>
<context>
    <name>BookGeometryDialog</name>
    <message>
        <source>边界由用户确认，请核对页边和正文是否完整。</source>
        <translation>경계는 사용자가 확인했습니다. 페이지 가장자리와 본문이 온전한지 확인하세요.</translation>
    </message>
    <message>
        <source>书脊应在左右页之间连续延伸，不能折返或交叉。</source>
        <translation>책등은 왼쪽과 오른쪽 페이지 사이에서 끊김 없이 이어져야 하며 되돌아가거나 교차할 수 없습니다.</translation>
    </message>
    <message>
        <source>请将书脊控制点放在照片内。</source>
        <translation>책등 조절점을 사진 안에 두세요.</translation>
    </message>
    <message>
        <source>曲线越出照片或发生交叉，请调整页边弧线和书脊。</source>
        <translation>곡선이 사진을 벗어나거나 교차합니다. 가장자리 곡선과 책등을 조정하세요.</translation>
    </message>
    <message>
        <source>四角需要位于照片内，不能交叉或重叠。</source>
        <translation>네 모서리는 사진 안에 있어야 하며 교차하거나 겹칠 수 없습니다.</translation>
    </message>
    <message>
        <source>物理页边无效或不连续，请调整四角、弧线和书脊。</source>
        <translation>실제 페이지 가장자리가 잘못되었거나 끊겨 있습니다. 모서리, 곡선, 책등을 조정하세요.</translation>
    </message>
    <message>
        <source>书页范围调整</source>
        <translation>페이지 범위 조정</translation>
    </message>
    <message>
        <source>拖动圆点调整四角和书脊，拖动方点调整页边，双击方点拉直该边。滚轮缩放，中键或空格加拖动平移；Ctrl+Z 撤销，Ctrl+Y 重做，Ctrl+0 适合窗口，Ctrl+R 重置范围。</source>
        <translation>둥근 점을 끌어 모서리와 책등을, 네모 점을 끌어 가장자리를 조정하고, 네모 점을 두 번 클릭하면 그 변이 곧게 펴집니다. 휠로 확대/축소, 가운데 버튼 또는 Space를 누른 채 끌어 이동; Ctrl+Z 실행 취소, Ctrl+Y 다시 실행, Ctrl+0 창에 맞추기, Ctrl+R 범위 초기화.</translation>
    </message>
    <message>
        <source>自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。</source>
        <translation>자동 감지에 실패했습니다. 현재는 수동 기준 틀이니 실제 종이 가장자리에 맞추세요.</translation>
    </message>
    <message>
        <source>部分书页在照片外，只能确认当前可见范围。</source>
        <translation>페이지 일부가 사진 밖에 있어 현재 보이는 범위만 확인할 수 있습니다.</translation>
    </message>
    <message>
        <source>书页边界</source>
        <translation>페이지 경계</translation>
    </message>
    <message>
        <source>图片区域</source>
        <translation>그림 영역</translation>
    </message>
    <message>
        <source>删除所选图片区域</source>
        <translation>선택한 그림 영역 삭제</translation>
    </message>
    <message>
        <source>恢复自动识别</source>
        <translation>자동 인식 복원</translation>
    </message>
    <message>
        <source>拖动方点调整页边，双击方点拉直该边</source>
        <translation>네모 점을 끌어 가장자리를 조정하고, 두 번 클릭하면 그 변이 곧게 펴집니다</translation>
    </message>
    <message>
        <source>图片区域：在空白位置拖动新增框，拖动框内移动、四角缩放，Delete 删除；Ctrl+Z 撤销，Ctrl+Y 重做。</source>
        <translation>그림 영역: 빈 곳을 끌어 상자를 추가하고, 상자 안을 끌어 이동, 모서리로 크기 조정, Delete로 삭제; Ctrl+Z 실행 취소, Ctrl+Y 다시 실행.</translation>
    </message>
    <message>
        <source>取消，保留原图</source>
        <translation>취소하고 원본 유지</translation>
    </message>
    <message>
        <source>使用这些边界</source>
        <translation>이 경계 사용</translation>
    </message>
    <message>
        <source>确认当前书页边界并处理</source>
        <translation>현재 페이지 경계를 확인하고 처리</translation>
    </message>
</context>
<context>
    <name>BookModule</name>
    <message>
        <source>书籍</source>
        <translation>도서</translation>
    </message>
    <message>
        <source>书籍扫描，支持分页模式</source>
        <translation>도서 스캔, 페이지 모드 지원</translation>
    </message>
</context>
<context>
    <name>BookScanService</name>
    <message>
        <source>正在精修文字行，请稍候…</source>
        <translation>텍스트 줄을 다듬는 중입니다. 잠시 기다리세요…</translation>
    </message>
    <message>
        <source>正在校正书脊与页边…</source>
        <translation>책등과 페이지 가장자리를 보정하는 중…</translation>
    </message>
    <message>
        <source>正在生成展平图片…</source>
        <translation>평탄화된 이미지를 만드는 중…</translation>
    </message>
    <message>
        <source>正在生成黑白二值化图片…</source>
        <translation>흑백 이진 이미지를 만드는 중…</translation>
    </message>
    <message>
        <source>正在进行书页曲面展平…</source>
        <translation>페이지 곡면을 평탄화하는 중…</translation>
    </message>
    <message>
        <source>正在校正文字行…</source>
        <translation>텍스트 줄을 보정하는 중…</translation>
    </message>
    <message>
        <source>正在检查并修复压页手指…</source>
        <translation>페이지를 누른 손가락을 확인하고 제거하는 중…</translation>
    </message>
    <message>
        <source>正在分析书页范围…</source>
        <translation>페이지 범위를 분석하는 중…</translation>
    </message>
    <message>
        <source>已完成几何校正，曲面展平未完成，请检查结果。</source>
        <translation>기하 보정은 완료되었지만 곡면 평탄화는 완료되지 않았습니다. 결과를 확인하세요.</translation>
    </message>
    <message>
        <source>已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。</source>
        <translation>사진에 보이는 페이지를 평탄화했습니다. 종이 일부가 화면 밖에 있으니 가장자리와 내용이 온전한지 확인하세요.</translation>
    </message>
    <message>
        <source>展平完成，请检查页边与书脊附近的内容。</source>
        <translation>평탄화가 완료되었습니다. 페이지 가장자리와 책등 근처의 내용을 확인하세요.</translation>
    </message>
    <message>
        <source>书页展平完成</source>
        <translation>페이지 평탄화 완료</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>페이지 처리가 취소되었습니다. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。</source>
        <translation>페이지 처리 시간이 초과되어 작업을 중지하고 원본을 유지했습니다. 페이지 범위를 조정한 후 다시 시도할 수 있습니다.</translation>
    </message>
    <message>
        <source>当前页边可能裁到文字，已保留原图。请向外调整页边后重试。</source>
        <translation>현재 페이지 가장자리가 글자를 자를 수 있어 원본을 유지했습니다. 가장자리를 바깥쪽으로 조정한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。</source>
        <translation>페이지가 사진 가장자리에 가까워 본문이 잘렸는지 확인할 수 없으므로 원본을 유지했습니다. 책 전체를 화면 안으로 옮기거나 페이지 범위를 조정한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>书页处理未完成，已保留原图。可检查并手动调整范围后重试。</source>
        <translation>페이지 처리가 완료되지 않아 원본을 유지했습니다. 범위를 확인하고 직접 조정한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>图文页面请使用双页范围调整，原图已保留。</source>
        <translation>그림이 있는 페이지는 두 페이지 범위로 조정하세요. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>图像为空</source>
        <translation>이미지가 비어 있습니다</translation>
    </message>
    <message>
        <source>书扫模型不可用，原图已保留。</source>
        <translation>도서 스캔 모델을 사용할 수 없습니다. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>无法读取书页图像，原图已保留。</source>
        <translation>페이지 이미지를 읽을 수 없습니다. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>书页处理未通过，原图已保留。请检查书页范围或版式。</source>
        <translation>페이지 처리가 검증을 통과하지 못했습니다. 원본은 유지되었습니다. 페이지 범위나 레이아웃을 확인하세요.</translation>
    </message>
    <message>
        <source>正在检测并展平书页…</source>
        <translation>페이지를 감지하고 평탄화하는 중…</translation>
    </message>
    <message>
        <source>书页处理超时，原图已保留。</source>
        <translation>페이지 처리 시간이 초과되었습니다. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>书页展平完成，请检查图片区域与周围文字。</source>
        <translation>페이지 평탄화가 완료되었습니다. 그림 영역과 주변 글자를 확인하세요.</translation>
    </message>
    <message>
        <source>书页处理失败，已保留原图。</source>
        <translation>페이지 처리에 실패했습니다. 원본은 유지되었습니다.</translation>
    </message>
</context>
<context>
    <name>BookSettingsPanel</name>
    <message>
        <source>单页只输出所选一侧书页；双页左翻按左页、右页输出；双页右翻按右页、左页输出；双页合并输出一张横向拼图。</source>
        <translation>단일 페이지는 선택한 쪽 페이지만 출력합니다. 두 페이지(왼쪽 넘김)는 왼쪽, 오른쪽 순으로, 두 페이지(오른쪽 넘김)는 오른쪽, 왼쪽 순으로 출력합니다. 두 페이지 합치기는 가로로 긴 이미지 한 장을 출력합니다.</translation>
    </message>
    <message>
        <source>自动优先取完整、占主要画面的书页；两页接近时首次取左页，扫描后保持所选侧。重新选择自动可重新判断。</source>
        <translation>자동은 온전하고 화면의 대부분을 차지하는 페이지를 우선합니다. 두 페이지가 비슷하면 처음에는 왼쪽 페이지를 고르고, 스캔 후에는 선택한 쪽을 유지합니다. 자동을 다시 선택하면 다시 판단합니다.</translation>
    </message>
    <message>
        <source>正文和背景按黑白处理，检测到的红色、蓝色印章保留原色。</source>
        <translation>본문과 배경은 흑백으로 처리하고, 감지된 빨간색과 파란색 도장은 원래 색을 유지합니다.</translation>
    </message>
    <message>
        <source>保留更细腻的笔画边缘，图片尺寸较大。</source>
        <translation>더 섬세한 획 가장자리를 유지하며 이미지 크기가 큽니다.</translation>
    </message>
    <message>
        <source>图片尺寸较小，便于查看和分享。</source>
        <translation>이미지 크기가 작아 보기와 공유에 편리합니다.</translation>
    </message>
    <message>
        <source>勾选后，文字为黑白，照片和插图保留明暗细节。取消勾选后，照片和插图也转成纯黑白。</source>
        <translation>선택하면 글자는 흑백이 되고 사진과 삽화는 명암을 유지합니다. 선택하지 않으면 사진과 삽화도 흑백으로 바뀝니다.</translation>
    </message>
    <message>
        <source>仅修复书页空白边缘的压页手指；遮住正文、图片或印章时保留原样。</source>
        <translation>페이지의 빈 여백에 있는 손가락만 제거합니다. 본문, 그림, 도장을 가리면 그대로 둡니다.</translation>
    </message>
    <message>
        <source>切换左/右页</source>
        <translation>왼쪽/오른쪽 페이지 전환</translation>
    </message>
    <message>
        <source>插图保留灰阶</source>
        <translation>삽화의 명암 유지</translation>
    </message>
    <message>
        <source>去除压页手指</source>
        <translation>페이지를 누른 손가락 제거</translation>
    </message>
    <message>
        <source>黑白细字建议选择 PNG 或 PDF，可无损保存。JPG 会压缩文字边缘。</source>
        <translation>가는 흑백 글자는 손실 없이 저장되는 PNG 또는 PDF를 권장합니다. JPG는 글자 가장자리를 압축합니다.</translation>
    </message>
    <message>
        <source>调整当前书页范围</source>
        <translation>현재 페이지 범위 조정</translation>
    </message>
    <message>
        <source>拍下当前画面，拖动页边和书脊后处理</source>
        <translation>현재 화면을 촬영하고 가장자리와 책등을 끌어 조정한 후 처리합니다</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>스캔</translation>
    </message>
    <message>
        <source>处理中…</source>
        <translation>처리 중…</translation>
    </message>
</context>
<context>
    <name>BookViewModel</name>
    <message>
        <source>当前取页：未检测到所选书页</source>
        <translation>현재 페이지: 선택한 페이지를 찾지 못했습니다</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>오른쪽 페이지</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>왼쪽 페이지</translation>
    </message>
    <message>
        <source>（手动）</source>
        <translation>(수동)</translation>
    </message>
    <message>
        <source>（已保持）</source>
        <translation>(유지됨)</translation>
    </message>
    <message>
        <source>（自动）</source>
        <translation>(자동)</translation>
    </message>
    <message>
        <source>当前取页：%1%2</source>
        <translation>현재 페이지: %1%2</translation>
    </message>
    <message>
        <source>当前取页：唯一书页</source>
        <translation>현재 페이지: 유일한 페이지</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>카메라가 초기화되지 않았습니다</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>이미지를 가져올 수 없습니다</translation>
    </message>
    <message>
        <source>书页处理已停止：%1</source>
        <translation>페이지 처리가 중지되었습니다: %1</translation>
    </message>
    <message>
        <source>书页处理已取消，原图已保留。</source>
        <translation>페이지 처리가 취소되었습니다. 원본은 유지되었습니다.</translation>
    </message>
    <message>
        <source>处理或保存图片时发生异常。</source>
        <translation>이미지를 처리하거나 저장하는 중 오류가 발생했습니다.</translation>
    </message>
    <message>
        <source>无法保存原图，请检查保存目录或磁盘空间。</source>
        <translation>원본을 저장할 수 없습니다. 저장 폴더나 디스크 공간을 확인하세요.</translation>
    </message>
    <message>
        <source>书页处理失败，未生成扫描结果。%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>페이지 처리에 실패하여 스캔 결과가 만들어지지 않았습니다. %1
원본 저장 위치: %2. "현재 페이지 범위 조정"을 클릭하여 직접 처리할 수 있습니다.</translation>
    </message>
    <message>
        <source>检测到空白页，已跳过</source>
        <translation>빈 페이지를 감지하여 건너뛰었습니다</translation>
    </message>
    <message>
        <source>书页处理未完成：%1
原图路径：%2</source>
        <translation>페이지 처리가 완료되지 않았습니다: %1
원본 경로: %2</translation>
    </message>
    <message>
        <source>未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。</source>
        <translation>선택한 페이지를 찾지 못해 원본을 유지했습니다. 선택한 쪽 페이지를 화면 안으로 옮기거나 자동을 다시 선택하세요.</translation>
    </message>
    <message>
        <source>双页合并所需内存不足，已保留原图。请关闭其他程序后重试。</source>
        <translation>두 페이지 합치기에 필요한 메모리가 부족하여 원본을 유지했습니다. 다른 프로그램을 닫은 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>当前版本未启用书页范围修正功能</source>
        <translation>이 버전에서는 페이지 범위 보정 기능을 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>正在识别书页范围…</source>
        <translation>페이지 범위를 인식하는 중…</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>저장 실패: %1</translation>
    </message>
    <message>
        <source>未检测到所选书页，请调整位置或重新选择自动取主页。</source>
        <translation>선택한 페이지를 찾지 못했습니다. 위치를 조정하거나 자동을 다시 선택하세요.</translation>
    </message>
    <message>
        <source>无法打开书籍照片：%1</source>
        <translation>도서 사진을 열 수 없습니다: %1</translation>
    </message>
    <message>
        <source>已载入保存的页边和处理参数，可调整后重新生成。</source>
        <translation>저장된 가장자리와 처리 설정을 불러왔습니다. 조정한 후 다시 만들 수 있습니다.</translation>
    </message>
    <message>
        <source>已取消，原图未修改</source>
        <translation>취소했습니다. 원본은 변경되지 않았습니다</translation>
    </message>
    <message>
        <source>请检查页边与书脊附近的内容。</source>
        <translation>페이지 여백과 책등 근처의 내용을 확인하세요.</translation>
    </message>
    <message>
        <source>本页需要复核：%1
原图保存在：%2；可点击“调整当前书页范围”手动处理。</source>
        <translation>이 페이지는 검토가 필요합니다: %1
원본 저장 위치: %2. “현재 페이지 범위 조정”을 눌러 직접 수정할 수 있습니다.</translation>
    </message>
</context>
<context>
    <name>CacheItemWidget</name>
    <message>
        <source>左旋</source>
        <translation>왼쪽 회전</translation>
    </message>
    <message>
        <source>右旋</source>
        <translation>오른쪽 회전</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>위로 이동</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>아래로 이동</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>삭제</translation>
    </message>
</context>
<context>
    <name>CacheListWidget</name>
    <message>
        <source>删除</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>确定删除此缓存图片？</source>
        <translation>이 캐시 이미지를 삭제하시겠습니까?</translation>
    </message>
</context>
<context>
    <name>CameraPropertiesDialog</name>
    <message>
        <source>亮度</source>
        <translation>밝기</translation>
    </message>
    <message>
        <source>对比度</source>
        <translation>대비</translation>
    </message>
    <message>
        <source>饱和度</source>
        <translation>채도</translation>
    </message>
    <message>
        <source>锐度</source>
        <translation>선명도</translation>
    </message>
    <message>
        <source>增益</source>
        <translation>게인</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>감마</translation>
    </message>
    <message>
        <source>色调</source>
        <translation>색조</translation>
    </message>
    <message>
        <source>白平衡模式</source>
        <translation>화이트 밸런스 모드</translation>
    </message>
    <message>
        <source>自动白平衡</source>
        <translation>자동 화이트 밸런스</translation>
    </message>
    <message>
        <source>手动白平衡</source>
        <translation>수동 화이트 밸런스</translation>
    </message>
    <message>
        <source>色温</source>
        <translation>색온도</translation>
    </message>
    <message>
        <source>LED 亮度</source>
        <translation>LED 밝기</translation>
    </message>
    <message>
        <source>曝光模式</source>
        <translation>노출 모드</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>수동</translation>
    </message>
    <message>
        <source>曝光时间</source>
        <translation>노출 시간</translation>
    </message>
    <message>
        <source>对焦模式</source>
        <translation>초점 모드</translation>
    </message>
    <message>
        <source>自动对焦 (AF)</source>
        <translation>자동 초점 (AF)</translation>
    </message>
    <message>
        <source>手动对焦 (MF)</source>
        <translation>수동 초점 (MF)</translation>
    </message>
    <message>
        <source>对焦距离</source>
        <translation>초점 거리</translation>
    </message>
    <message>
        <source>背光补偿</source>
        <translation>역광 보정</translation>
    </message>
    <message>
        <source>电源频率</source>
        <translation>전원 주파수</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>끄기</translation>
    </message>
    <message>
        <source>50 Hz</source>
        <translation>50 Hz</translation>
    </message>
    <message>
        <source>60 Hz</source>
        <translation>60 Hz</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>줌</translation>
    </message>
    <message>
        <source>光圈</source>
        <translation>조리개</translation>
    </message>
    <message>
        <source>水平转动</source>
        <translation>팬</translation>
    </message>
    <message>
        <source>俯仰</source>
        <translation>틸트</translation>
    </message>
    <message>
        <source>翻滚</source>
        <translation>롤</translation>
    </message>
    <message>
        <source>色彩</source>
        <translation>색상</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>고급</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>속성</translation>
    </message>
    <message>
        <source>相机属性</source>
        <translation>카메라 속성</translation>
    </message>
    <message>
        <source>设备已断开，无法继续调节属性</source>
        <translation>장치 연결이 끊어져 속성을 더 이상 조정할 수 없습니다</translation>
    </message>
    <message>
        <source>此设备不支持对焦距离调节</source>
        <translation>이 장치는 초점 거리 조정을 지원하지 않습니다</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>기본값 복원</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>关</source>
        <translation>끔</translation>
    </message>
    <message>
        <source>开</source>
        <translation>켬</translation>
    </message>
    <message>
        <source>电量</source>
        <translation>배터리</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>확인했습니다</translation>
    </message>
    <message>
        <source>恢复默认失败，请重试</source>
        <translation>기본값 복원에 실패했습니다. 다시 시도하세요</translation>
    </message>
    <message>
        <source>部分设备属性读取失败</source>
        <translation>일부 장치 속성을 읽지 못했습니다</translation>
    </message>
    <message>
        <source>无法读取设备属性</source>
        <translation>장치 속성을 읽을 수 없습니다</translation>
    </message>
</context>
<context>
    <name>CameraService</name>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>카메라 권한이 허용되지 않았습니다. 설정의 "시스템 권한"에서 접근을 허용하세요</translation>
    </message>
</context>
<context>
    <name>CaptureProcessor</name>
    <message>
        <source>输入图像为空</source>
        <translation>입력 이미지가 비어 있습니다</translation>
    </message>
    <message>
        <source>开始处理...</source>
        <translation>처리를 시작합니다...</translation>
    </message>
    <message>
        <source>裁剪处理...</source>
        <translation>자르는 중...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>자르기 가장자리를 안전하게 보정할 수 없습니다. 자르기 범위를 조정한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>应用效果...</source>
        <translation>효과 적용 중...</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>이미지 효과 처리에 실패했습니다. 모델 파일을 확인한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>처리 완료</translation>
    </message>
    <message>
        <source>文字太淡，无法清晰转为黑白，本页已改为灰度。</source>
        <translation>글자가 너무 흐려 흑백으로 만들 수 없어 이 페이지는 회색조로 두었습니다.</translation>
    </message>
    <message>
        <source>未找到页面边缘，已保存整个画面。</source>
        <translation>페이지 가장자리를 찾지 못해 화면 전체를 저장했습니다.</translation>
    </message>
    <message>
        <source>找到的轮廓不像一页纸，已保存整个画面。</source>
        <translation>찾은 윤곽이 페이지로 보이지 않아 화면 전체를 저장했습니다.</translation>
    </message>
</context>
<context>
    <name>CheckableComboBox</name>
    <message>
        <source>搜索...</source>
        <translation>검색...</translation>
    </message>
    <message>
        <source>请选择语言</source>
        <translation>언어를 선택하세요</translation>
    </message>
    <message>
        <source>已选 %1 种语言</source>
        <translation>%1개 언어 선택됨</translation>
    </message>
</context>
<context>
    <name>DiagnosticsPanel</name>
    <message>
        <source>摄像头</source>
        <translation>카메라</translation>
    </message>
    <message>
        <source>输入监控</source>
        <translation>입력 모니터링</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>마이크</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>권한 요청 중…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>허용됨</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>아직 요청하지 않음</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>허용되지 않음</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>시스템 또는 조직에 의해 제한됨</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>시스템에서 관리</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>확인할 수 없음</translation>
    </message>
    <message>
        <source>受支持</source>
        <translation>지원됨</translation>
    </message>
    <message>
        <source>已检测，无法读取 VID/PID</source>
        <translation>감지됨, VID/PID를 읽을 수 없음</translation>
    </message>
    <message>
        <source>其他视频设备</source>
        <translation>기타 비디오 장치</translation>
    </message>
    <message>
        <source>USB（已确认）</source>
        <translation>USB(확인됨)</translation>
    </message>
    <message>
        <source>其他</source>
        <translation>기타</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>알 수 없음</translation>
    </message>
    <message>
        <source>应用：%1</source>
        <translation>애플리케이션: %1</translation>
    </message>
    <message>
        <source>操作系统：%1</source>
        <translation>운영 체제: %1</translation>
    </message>
    <message>
        <source>内核：%1</source>
        <translation>커널: %1</translation>
    </message>
    <message>
        <source>架构：%1</source>
        <translation>아키텍처: %1</translation>
    </message>
    <message>
        <source>FOLICA：%1</source>
        <translation>FOLICA: %1</translation>
    </message>
    <message>
        <source>%1权限：%2</source>
        <translation>%1 권한: %2</translation>
    </message>
    <message>
        <source>未检测到连接设备</source>
        <translation>연결된 장치가 감지되지 않았습니다</translation>
    </message>
    <message>
        <source>显示 %1 个，共 %2 个</source>
        <translation>%2개 중 %1개 표시</translation>
    </message>
    <message>
        <source>共 %1 个</source>
        <translation>총 %1개</translation>
    </message>
    <message>
        <source>设备枚举尚未完成</source>
        <translation>장치 열거가 아직 끝나지 않았습니다</translation>
    </message>
    <message>
        <source>诊断接口不可用</source>
        <translation>진단 인터페이스를 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>设备诊断不可用，错误码：%1</source>
        <translation>장치 진단을 사용할 수 없습니다. 오류 코드: %1</translation>
    </message>
    <message>
        <source>未命名设备</source>
        <translation>이름 없는 장치</translation>
    </message>
    <message>
        <source>不可用</source>
        <translation>사용할 수 없음</translation>
    </message>
    <message>
        <source>设备 ID 已截断</source>
        <translation>장치 ID가 잘렸습니다</translation>
    </message>
    <message>
        <source>SDK 支持（不代表一定可打开）</source>
        <translation>SDK 지원(반드시 열 수 있는 것은 아님)</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>장치 진단</translation>
    </message>
    <message>
        <source>用于检查当前系统环境和已连接的视频设备。设备接入或移除后会自动更新。</source>
        <translation>현재 시스템 환경과 연결된 비디오 장치를 확인합니다. 장치를 연결하거나 분리하면 자동으로 업데이트됩니다.</translation>
    </message>
    <message>
        <source>系统摘要</source>
        <translation>시스템 요약</translation>
    </message>
    <message>
        <source>本机连接设备</source>
        <translation>이 컴퓨터에 연결된 장치</translation>
    </message>
    <message>
        <source>设备</source>
        <translation>장치</translation>
    </message>
    <message>
        <source>识别结果</source>
        <translation>인식 결과</translation>
    </message>
    <message>
        <source>连接方式</source>
        <translation>연결 방식</translation>
    </message>
    <message>
        <source>复制设备信息</source>
        <translation>장치 정보 복사</translation>
    </message>
    <message>
        <source>导出诊断包</source>
        <translation>진단 패키지 내보내기</translation>
    </message>
    <message>
        <source>设备信息已复制</source>
        <translation>장치 정보를 복사했습니다</translation>
    </message>
    <message>
        <source>ZIP 文件 (*.zip)</source>
        <translation>ZIP 파일 (*.zip)</translation>
    </message>
    <message>
        <source>正在导出诊断包…</source>
        <translation>진단 패키지를 내보내는 중…</translation>
    </message>
    <message>
        <source>已导出至：
%1</source>
        <translation>내보낸 위치:
%1</translation>
    </message>
</context>
<context>
    <name>DiagnosticsService</name>
    <message>
        <source>无法创建诊断临时目录</source>
        <translation>진단 임시 폴더를 만들 수 없습니다</translation>
    </message>
    <message>
        <source>无法写入诊断摘要</source>
        <translation>진단 요약을 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>无法复制诊断日志</source>
        <translation>진단 로그를 복사할 수 없습니다</translation>
    </message>
    <message>
        <source>无法复制崩溃文件</source>
        <translation>충돌 파일을 복사할 수 없습니다</translation>
    </message>
    <message>
        <source>无法生成诊断压缩包</source>
        <translation>진단 압축 파일을 만들 수 없습니다</translation>
    </message>
    <message>
        <source>无法写入目标文件</source>
        <translation>대상 파일에 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>无法保存诊断压缩包</source>
        <translation>진단 압축 파일을 저장할 수 없습니다</translation>
    </message>
</context>
<context>
    <name>DocumentModule</name>
    <message>
        <source>文档</source>
        <translation>문서</translation>
    </message>
    <message>
        <source>扫描文档，支持自动裁剪、多页扫描、证件扫描</source>
        <translation>문서 스캔: 자동 자르기, 여러 페이지 스캔, 신분증 스캔 지원</translation>
    </message>
</context>
<context>
    <name>DocumentSettingsPanel</name>
    <message>
        <source>导出</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>접두사 입력</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>스캔</translation>
    </message>
</context>
<context>
    <name>FocusPopup</name>
    <message>
        <source>自动对焦</source>
        <translation>자동 초점</translation>
    </message>
    <message>
        <source>手动对焦</source>
        <translation>수동 초점</translation>
    </message>
    <message>
        <source>近</source>
        <translation>가까이</translation>
    </message>
    <message>
        <source>远</source>
        <translation>멀리</translation>
    </message>
</context>
<context>
    <name>GuideDialog</name>
    <message>
        <source>下一个</source>
        <translation>다음</translation>
    </message>
    <message>
        <source>跳过</source>
        <translation>건너뛰기</translation>
    </message>
</context>
<context>
    <name>ImageProcessingService</name>
    <message>
        <source>正在旋转图像...</source>
        <translation>이미지 회전 중...</translation>
    </message>
    <message>
        <source>图像转换失败</source>
        <translation>이미지 변환에 실패했습니다</translation>
    </message>
    <message>
        <source>旋转完成</source>
        <translation>회전 완료</translation>
    </message>
    <message>
        <source>正在缩放图像...</source>
        <translation>이미지 크기 조정 중...</translation>
    </message>
    <message>
        <source>缩放完成</source>
        <translation>크기 조정 완료</translation>
    </message>
    <message>
        <source>检测完成</source>
        <translation>감지 완료</translation>
    </message>
    <message>
        <source>正在检测文档边缘...</source>
        <translation>문서 가장자리 감지 중...</translation>
    </message>
    <message>
        <source>正在检测多个区域...</source>
        <translation>여러 영역 감지 중...</translation>
    </message>
    <message>
        <source>正在裁剪图像...</source>
        <translation>이미지 자르는 중...</translation>
    </message>
    <message>
        <source>裁剪边缘无法安全修正，请调整裁剪范围后重试。</source>
        <translation>자르기 가장자리를 안전하게 보정할 수 없습니다. 자르기 범위를 조정한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>裁剪完成</source>
        <translation>자르기 완료</translation>
    </message>
    <message>
        <source>正在转换灰度...</source>
        <translation>회색조로 변환 중...</translation>
    </message>
    <message>
        <source>灰度转换完成</source>
        <translation>회색조 변환 완료</translation>
    </message>
    <message>
        <source>图像效果处理失败，请检查模型文件后重试。</source>
        <translation>이미지 효과 처리에 실패했습니다. 모델 파일을 확인한 후 다시 시도하세요.</translation>
    </message>
    <message>
        <source>正在添加水印...</source>
        <translation>워터마크 추가 중...</translation>
    </message>
    <message>
        <source>水印添加完成</source>
        <translation>워터마크 추가 완료</translation>
    </message>
    <message>
        <source>输入图像为空</source>
        <translation>입력 이미지가 비어 있습니다</translation>
    </message>
    <message>
        <source>正在旋转...</source>
        <translation>회전 중...</translation>
    </message>
    <message>
        <source>正在裁剪...</source>
        <translation>자르는 중...</translation>
    </message>
    <message>
        <source>正在自动裁剪...</source>
        <translation>자동으로 자르는 중...</translation>
    </message>
    <message>
        <source>正在应用效果...</source>
        <translation>효과 적용 중...</translation>
    </message>
    <message>
        <source>处理完成</source>
        <translation>처리 완료</translation>
    </message>
    <message>
        <source>无效的图像或路径</source>
        <translation>잘못된 이미지 또는 경로</translation>
    </message>
    <message>
        <source>正在保存图像...</source>
        <translation>이미지 저장 중...</translation>
    </message>
    <message>
        <source>保存失败，错误码: %1</source>
        <translation>저장 실패, 오류 코드: %1</translation>
    </message>
    <message>
        <source>保存完成</source>
        <translation>저장 완료</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>选择保存路径</source>
        <translation>저장 경로 선택</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>폴더를 만들 수 없습니다: %1</translation>
    </message>
    <message>
        <source>没有可以打开此文件的程序：%1</source>
        <translation>이 파일을 열 수 있는 프로그램이 없습니다: %1</translation>
    </message>
    <message>
        <source>没有可以打开文件夹的程序：%1</source>
        <translation>폴더를 열 수 있는 프로그램이 없습니다: %1</translation>
    </message>
    <message>
        <source>正在导出：等待导出完成，还是取消导出并退出？</source>
        <translation>내보내기가 진행 중입니다. 완료될 때까지 기다리시겠습니까, 아니면 취소하고 종료하시겠습니까?</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>기다리기</translation>
    </message>
    <message>
        <source>取消并退出</source>
        <translation>취소하고 종료</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>도움말</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>언어</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>检查更新</source>
        <translation>업데이트 확인</translation>
    </message>
    <message>
        <source>偏好设置</source>
        <translation>환경 설정</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>테마</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>밝게</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>어둡게</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>내보내기</translation>
    </message>
    <message>
        <source>日志与诊断</source>
        <translation>로그 및 진단</translation>
    </message>
    <message>
        <source>在线帮助</source>
        <translation>온라인 도움말</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>사진</translation>
    </message>
    <message>
        <source>文档</source>
        <translation>문서</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>바코드</translation>
    </message>
    <message>
        <source>展台</source>
        <translation>화이트보드</translation>
    </message>
    <message>
        <source>书籍</source>
        <translation>도서</translation>
    </message>
    <message>
        <source>设备选择</source>
        <translation>장치 선택</translation>
    </message>
    <message>
        <source>WiFi 设备</source>
        <translation>Wi-Fi 장치</translation>
    </message>
    <message>
        <source>分辨率</source>
        <translation>해상도</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>선택</translation>
    </message>
    <message>
        <source>浏览</source>
        <translation>찾아보기</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>도서 스캔</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>알 수 없음</translation>
    </message>
    <message>
        <source>%1模块设置
(开发中...)</source>
        <translation>%1 모듈 설정
(개발 중...)</translation>
    </message>
    <message>
        <source>删除选中</source>
        <translation>선택 항목 삭제</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>모두 선택</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>确定删除选中的缓存图片？</source>
        <translation>선택한 캐시 이미지를 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>取消全选</source>
        <translation>모두 선택 해제</translation>
    </message>
    <message>
        <source>退出全屏</source>
        <translation>전체 화면 종료</translation>
    </message>
    <message>
        <source>全屏</source>
        <translation>전체 화면</translation>
    </message>
    <message>
        <source>水印</source>
        <translation>워터마크</translation>
    </message>
    <message>
        <source>对焦</source>
        <translation>초점</translation>
    </message>
    <message>
        <source>左旋转</source>
        <translation>왼쪽으로 회전</translation>
    </message>
    <message>
        <source>右旋转</source>
        <translation>오른쪽으로 회전</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>축소</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>확대</translation>
    </message>
    <message>
        <source>1:1 显示</source>
        <translation>1:1 보기</translation>
    </message>
    <message>
        <source>冻结</source>
        <translation>정지 화면</translation>
    </message>
    <message>
        <source>画笔大小</source>
        <translation>펜 굵기</translation>
    </message>
    <message>
        <source>颜色选择</source>
        <translation>색 선택</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>색상 선택</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>이동</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>사각형</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>직선</translation>
    </message>
    <message>
        <source>箭头</source>
        <translation>화살표</translation>
    </message>
    <message>
        <source>铅笔</source>
        <translation>연필</translation>
    </message>
    <message>
        <source>文本输入</source>
        <translation>텍스트 입력</translation>
    </message>
    <message>
        <source>橡皮擦</source>
        <translation>지우개</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>모두 지우기</translation>
    </message>
    <message>
        <source>正在检测设备...
若长时间没有反应，请更换USB接口或重启设备</source>
        <translation>장치를 감지하는 중...
오랫동안 반응이 없으면 USB 포트를 바꾸거나 장치를 다시 시작하세요</translation>
    </message>
    <message>
        <source>未检测到设备
请连接高拍仪或检查USB连接</source>
        <translation>장치가 감지되지 않았습니다
실물 화상기를 연결하거나 USB 연결을 확인하세요</translation>
    </message>
    <message>
        <source>设备已断开连接
请重新连接设备</source>
        <translation>장치 연결이 끊어졌습니다
장치를 다시 연결하세요</translation>
    </message>
    <message>
        <source>WiFi 设备已连接：%1</source>
        <translation>Wi-Fi 장치 연결됨: %1</translation>
    </message>
    <message>
        <source>设备已连接：%1</source>
        <translation>장치 연결됨: %1</translation>
    </message>
    <message>
        <source>WiFi 设备已断开：%1</source>
        <translation>Wi-Fi 장치 연결 끊김: %1</translation>
    </message>
    <message>
        <source>设备已断开：%1</source>
        <translation>장치 연결 끊김: %1</translation>
    </message>
    <message>
        <source>新手引导</source>
        <translation>시작 가이드</translation>
    </message>
    <message>
        <source>拍摄文件保存成图片JPG、PNG或BMP格式</source>
        <translation>촬영한 파일을 JPG, PNG 또는 BMP 형식의 이미지로 저장합니다</translation>
    </message>
    <message>
        <source>扫描拍摄文档，保存成图片或文档PDF格式</source>
        <translation>문서를 스캔하여 이미지 또는 PDF 문서로 저장합니다</translation>
    </message>
    <message>
        <source>条码识别，按设定选项保存成图片或导出条码内容</source>
        <translation>바코드를 인식하고 설정에 따라 이미지로 저장하거나 바코드 내용을 내보냅니다</translation>
    </message>
    <message>
        <source>实时查看预览，白板标注绘图，保存标注图片</source>
        <translation>미리 보기를 실시간으로 보고 화이트보드처럼 주석을 그려 주석 이미지를 저장합니다</translation>
    </message>
    <message>
        <source>扫描书籍，按照设定选项保存成图片或文档</source>
        <translation>도서를 스캔하여 설정에 따라 이미지 또는 문서로 저장합니다</translation>
    </message>
    <message>
        <source>新手引导，打开新手引导提示</source>
        <translation>시작 가이드: 이 창의 안내를 표시합니다</translation>
    </message>
    <message>
        <source>切换软件语言</source>
        <translation>프로그램 언어를 전환합니다</translation>
    </message>
    <message>
        <source>配置软件，导出软件配置和日志</source>
        <translation>프로그램을 설정하고 설정과 로그를 내보냅니다</translation>
    </message>
    <message>
        <source>选择主设备，切换设备分辨率，设置设备画面效果</source>
        <translation>기본 장치를 선택하고 해상도와 화면 효과를 설정합니다</translation>
    </message>
    <message>
        <source>选择对预览图像进行旋转、放大、缩小等工具</source>
        <translation>미리 보기 이미지를 회전, 확대, 축소하는 도구입니다</translation>
    </message>
    <message>
        <source>选择拍照模式、剪切模式、输出格式等操作</source>
        <translation>촬영 모드, 자르기 모드, 출력 형식 등을 선택합니다</translation>
    </message>
    <message>
        <source>更新失败: %1</source>
        <translation>업데이트 실패: %1</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>업데이트 준비 중...</translation>
    </message>
    <message>
        <source>当前已是最新版本</source>
        <translation>최신 버전을 사용하고 있습니다</translation>
    </message>
    <message>
        <source>摄像头权限</source>
        <translation>카메라 권한</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>권한 작업을 실행할 수 없습니다. 잠시 후 다시 시도하세요</translation>
    </message>
    <message>
        <source>正在等待摄像头授权…</source>
        <translation>카메라 권한을 기다리는 중…</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>카메라가 시스템 또는 조직에 의해 제한되어 있습니다</translation>
    </message>
    <message>
        <source>需要摄像头权限才能预览和拍照</source>
        <translation>미리 보기와 촬영에는 카메라 권한이 필요합니다</translation>
    </message>
    <message>
        <source>允许摄像头访问</source>
        <translation>카메라 접근 허용</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>시스템 설정 열기</translation>
    </message>
    <message>
        <source>适应屏幕</source>
        <translation>화면에 맞추기</translation>
    </message>
    <message>
        <source>删除选中项</source>
        <translation>선택 항목 삭제</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>열기</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>복사</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>이름 바꾸기</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>알림</translation>
    </message>
    <message>
        <source>图像数据无效</source>
        <translation>이미지 데이터가 올바르지 않습니다</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>오류</translation>
    </message>
    <message>
        <source>无法创建临时文件</source>
        <translation>임시 파일을 만들 수 없습니다</translation>
    </message>
    <message>
        <source>文件不存在，无法重命名</source>
        <translation>파일이 없어 이름을 바꿀 수 없습니다</translation>
    </message>
    <message>
        <source>重命名失败</source>
        <translation>이름 바꾸기에 실패했습니다</translation>
    </message>
    <message>
        <source>同名文件已存在</source>
        <translation>같은 이름의 파일이 이미 있습니다</translation>
    </message>
    <message>
        <source>确认删除</source>
        <translation>삭제 확인</translation>
    </message>
    <message>
        <source>确定要删除此图像吗？</source>
        <translation>이 이미지를 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>确定要删除选中的图像吗？</source>
        <translation>선택한 이미지를 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>确定要删除选中的 %1 个图像吗？</source>
        <translation>선택한 이미지 %1개를 삭제하시겠습니까?</translation>
    </message>
    <message>
        <source>无法打开浏览器，请手动访问帮助页面：%1</source>
        <translation>브라우저를 열 수 없습니다. 도움말 페이지에 직접 접속하세요: %1</translation>
    </message>
    <message>
        <source>重命名失败：文件名过长，请缩短后重试</source>
        <translation>이름 바꾸기에 실패했습니다: 파일 시스템에 비해 이름이 너무 깁니다. 줄인 후 다시 시도하세요</translation>
    </message>
    <message>
        <source>无法使用此文件夹保存：%1</source>
        <translation>이 폴더에는 저장할 수 없습니다: %1</translation>
    </message>
</context>
<context>
    <name>ModuleSettings</name>
    <message>
        <source>单码扫描</source>
        <translation>단일 코드 스캔</translation>
    </message>
    <message>
        <source>多码扫描</source>
        <translation>다중 코드 스캔</translation>
    </message>
    <message>
        <source>网址访问</source>
        <translation>웹 주소 열기</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF(이미지)</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>텍스트</translation>
    </message>
    <message>
        <source>Text+JPG</source>
        <translation>텍스트+JPG</translation>
    </message>
    <message>
        <source>Excel</source>
        <translation>Excel</translation>
    </message>
    <message>
        <source>Excel+JPG</source>
        <translation>Excel+JPG</translation>
    </message>
    <message>
        <source>序列号</source>
        <translation>일련번호</translation>
    </message>
    <message>
        <source>日期时间</source>
        <translation>날짜 및 시간</translation>
    </message>
    <message>
        <source>无后缀</source>
        <translation>접미사 없음</translation>
    </message>
    <message>
        <source>条码内容</source>
        <translation>바코드 내용</translation>
    </message>
    <message>
        <source>拍照模式</source>
        <translation>촬영 모드</translation>
    </message>
    <message>
        <source>拍照间隔</source>
        <translation>촬영 간격</translation>
    </message>
    <message>
        <source>扫码模式</source>
        <translation>스캔 모드</translation>
    </message>
    <message>
        <source>裁剪选择</source>
        <translation>자르기 선택</translation>
    </message>
    <message>
        <source>输出效果</source>
        <translation>출력 효과</translation>
    </message>
    <message>
        <source>输出格式</source>
        <translation>출력 형식</translation>
    </message>
    <message>
        <source>命名方式</source>
        <translation>이름 지정 방식</translation>
    </message>
    <message>
        <source>命名前缀</source>
        <translation>이름 접두사</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>스캔</translation>
    </message>
    <message>
        <source>扫描单页</source>
        <translation>단일 페이지</translation>
    </message>
    <message>
        <source>扫描多页</source>
        <translation>여러 페이지</translation>
    </message>
    <message>
        <source>扫描证件</source>
        <translation>신분증</translation>
    </message>
    <message>
        <source>正反面(左右横拼)</source>
        <translation>앞뒷면(좌우 합치기)</translation>
    </message>
    <message>
        <source>正反面(上下竖拼)</source>
        <translation>앞뒷면(상하 합치기)</translation>
    </message>
    <message>
        <source>Text(OCR)</source>
        <translation>텍스트(OCR)</translation>
    </message>
    <message>
        <source>Excel(OCR)</source>
        <translation>Excel(OCR)</translation>
    </message>
    <message>
        <source>Word(OCR)</source>
        <translation>Word(OCR)</translation>
    </message>
    <message>
        <source>扫描模式</source>
        <translation>스캔 모드</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>인식 언어</translation>
    </message>
    <message>
        <source>手动拍照</source>
        <translation>수동 촬영</translation>
    </message>
    <message>
        <source>自动拍照</source>
        <translation>자동 촬영</translation>
    </message>
    <message>
        <source>定时拍照</source>
        <translation>타이머 촬영</translation>
    </message>
    <message>
        <source>不裁剪</source>
        <translation>자르지 않음</translation>
    </message>
    <message>
        <source>自动裁剪</source>
        <translation>자동 자르기</translation>
    </message>
    <message>
        <source>自动裁剪(多图)</source>
        <translation>자동 자르기(여러 장)</translation>
    </message>
    <message>
        <source>自定义</source>
        <translation>사용자 지정</translation>
    </message>
    <message>
        <source>自定义(矩形)</source>
        <translation>사용자 지정(사각형)</translation>
    </message>
    <message>
        <source>原图</source>
        <translation>원본</translation>
    </message>
    <message>
        <source>灰度</source>
        <translation>회색조</translation>
    </message>
    <message>
        <source>黑白</source>
        <translation>흑백</translation>
    </message>
    <message>
        <source>黑白（保留印章）</source>
        <translation>흑백(도장 유지)</translation>
    </message>
    <message>
        <source>输入前缀</source>
        <translation>접두사 입력</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>시작</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>중지</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>사진</translation>
    </message>
    <message>
        <source>单页</source>
        <translation>단일 페이지</translation>
    </message>
    <message>
        <source>双页左翻</source>
        <translation>두 페이지(왼쪽 넘김)</translation>
    </message>
    <message>
        <source>双页右翻</source>
        <translation>두 페이지(오른쪽 넘김)</translation>
    </message>
    <message>
        <source>双页合并</source>
        <translation>두 페이지 합치기</translation>
    </message>
    <message>
        <source>自动取主页</source>
        <translation>자동</translation>
    </message>
    <message>
        <source>左页</source>
        <translation>왼쪽 페이지</translation>
    </message>
    <message>
        <source>右页</source>
        <translation>오른쪽 페이지</translation>
    </message>
    <message>
        <source>精细</source>
        <translation>정밀</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>표준</translation>
    </message>
    <message>
        <source>分页模式</source>
        <translation>페이지 모드</translation>
    </message>
    <message>
        <source>单页取页</source>
        <translation>가져올 페이지</translation>
    </message>
    <message>
        <source>黑白质量</source>
        <translation>흑백 품질</translation>
    </message>
    <message>
        <source>停止录制</source>
        <translation>녹화 중지</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>녹화 시작</translation>
    </message>
    <message>
        <source>相机未初始化</source>
        <translation>카메라가 초기화되지 않았습니다</translation>
    </message>
    <message>
        <source>命名前缀过长：文件名将超出文件系统允许的长度</source>
        <translation>이름 접두사가 너무 깁니다: 파일 이름이 파일 시스템의 허용 길이를 넘습니다</translation>
    </message>
    <message>
        <source>英语</source>
        <translation>영어</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>중국어(간체)</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>중국어(번체)</translation>
    </message>
    <message>
        <source>日语</source>
        <translation>일본어</translation>
    </message>
    <message>
        <source>韩语</source>
        <translation>한국어</translation>
    </message>
    <message>
        <source>德语</source>
        <translation>독일어</translation>
    </message>
    <message>
        <source>法语</source>
        <translation>프랑스어</translation>
    </message>
    <message>
        <source>西班牙语</source>
        <translation>스페인어</translation>
    </message>
    <message>
        <source>意大利语</source>
        <translation>이탈리아어</translation>
    </message>
    <message>
        <source>葡萄牙语</source>
        <translation>포르투갈어</translation>
    </message>
    <message>
        <source>荷兰语</source>
        <translation>네덜란드어</translation>
    </message>
    <message>
        <source>波兰语</source>
        <translation>폴란드어</translation>
    </message>
    <message>
        <source>瑞典语</source>
        <translation>스웨덴어</translation>
    </message>
    <message>
        <source>捷克语</source>
        <translation>체코어</translation>
    </message>
    <message>
        <source>罗马尼亚语</source>
        <translation>루마니아어</translation>
    </message>
    <message>
        <source>土耳其语</source>
        <translation>튀르키예어</translation>
    </message>
    <message>
        <source>俄语</source>
        <translation>러시아어</translation>
    </message>
</context>
<context>
    <name>NoticeBar</name>
    <message>
        <source>关闭</source>
        <translation>끄기</translation>
    </message>
</context>
<context>
    <name>OcrProgressPanel</name>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>正在取消文字识别…</source>
        <translation>문자 인식을 취소하는 중…</translation>
    </message>
    <message>
        <source>正在识别文字：第 %1 页，共 %2 页</source>
        <translation>문자 인식 중: %2페이지 중 %1페이지</translation>
    </message>
</context>
<context>
    <name>OutputService</name>
    <message>
        <source>此页未丢失，已保存到文件夹：%1</source>
        <translation>페이지는 손실되지 않았습니다. 보관 폴더: %1</translation>
    </message>
    <message>
        <source>无法创建目录: %1</source>
        <translation>폴더를 만들 수 없습니다: %1</translation>
    </message>
    <message>
        <source>图像为空，无法保存</source>
        <translation>이미지가 비어 있어 저장할 수 없습니다</translation>
    </message>
    <message>
        <source>保存路径为空</source>
        <translation>저장 경로가 비어 있습니다</translation>
    </message>
    <message>
        <source>保存失败: %1</source>
        <translation>저장 실패: %1</translation>
    </message>
    <message>
        <source>没有要保存的图像</source>
        <translation>저장할 이미지가 없습니다</translation>
    </message>
    <message>
        <source>没有要导出的图像</source>
        <translation>내보낼 이미지가 없습니다</translation>
    </message>
    <message>
        <source>无法创建 PDF: %1</source>
        <translation>PDF를 만들 수 없습니다: %1</translation>
    </message>
    <message>
        <source>Excel 导出失败: %1</source>
        <translation>Excel 내보내기 실패: %1</translation>
    </message>
    <message>
        <source>请先选择 OCR 识别语言</source>
        <translation>먼저 OCR 인식 언어를 선택하세요</translation>
    </message>
    <message>
        <source>未识别到有效文字</source>
        <translation>유효한 텍스트를 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>输出文件为空</source>
        <translation>출력 파일이 비어 있습니다</translation>
    </message>
    <message>
        <source>识别结果与所选 OCR 语言不一致</source>
        <translation>인식 결과가 선택한 OCR 언어와 일치하지 않습니다</translation>
    </message>
    <message>
        <source>生成的 Word/Excel 文件无效</source>
        <translation>생성된 Word/Excel 파일이 올바르지 않습니다</translation>
    </message>
    <message>
        <source>无法读取输出文件</source>
        <translation>출력 파일을 읽을 수 없습니다</translation>
    </message>
    <message>
        <source>导出结果未通过校验</source>
        <translation>내보낸 결과가 검증을 통과하지 못했습니다</translation>
    </message>
    <message>
        <source>OCR 导出失败，请检查保存目录权限、磁盘空间及 OCR 是否可用</source>
        <translation>OCR 내보내기에 실패했습니다. 저장 폴더 권한, 디스크 공간, OCR 사용 가능 여부를 확인하세요</translation>
    </message>
    <message>
        <source>OCR 失败：%1，未保存文件</source>
        <translation>OCR 실패: %1, 파일이 저장되지 않았습니다</translation>
    </message>
    <message>
        <source>OCR Word 失败：%1，未保存文件</source>
        <translation>OCR Word 실패: %1, 파일이 저장되지 않았습니다</translation>
    </message>
    <message>
        <source>文字识别已取消，未保存文件</source>
        <translation>문자 인식이 취소되어 파일을 저장하지 않았습니다</translation>
    </message>
    <message>
        <source>OCR 导出失败：%1</source>
        <translation>OCR 내보내기 실패: %1</translation>
    </message>
</context>
<context>
    <name>PhotoModule</name>
    <message>
        <source>拍照</source>
        <translation>사진</translation>
    </message>
    <message>
        <source>快速拍照，支持倒计时和连续拍照</source>
        <translation>빠른 촬영, 카운트다운 및 연속 촬영 지원</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsPanel</name>
    <message>
        <source>输入前缀</source>
        <translation>접두사 입력</translation>
    </message>
</context>
<context>
    <name>PhotoSettingsViewModel</name>
    <message>
        <source>选择保存路径</source>
        <translation>저장 경로 선택</translation>
    </message>
</context>
<context>
    <name>PhotoViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>카메라가 초기화되지 않았습니다</translation>
    </message>
    <message>
        <source>无法获取图像</source>
        <translation>이미지를 가져올 수 없습니다</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>이미지 저장에 실패했습니다</translation>
    </message>
    <message>
        <source>未生成有效图像</source>
        <translation>유효한 이미지가 생성되지 않았습니다</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图片区域需要位于照片内，四角不能交叉，最多 64 个区域。</source>
        <translation>그림 영역은 사진 안에 있어야 하고 모서리가 교차할 수 없으며 최대 64개까지입니다.</translation>
    </message>
</context>
<context>
    <name>RecordingService</name>
    <message>
        <source>已在录制中</source>
        <translation>이미 녹화 중입니다</translation>
    </message>
    <message>
        <source>无效的视频分辨率: %1x%2</source>
        <translation>잘못된 비디오 해상도: %1x%2</translation>
    </message>
    <message>
        <source>创建录制器失败</source>
        <translation>녹화기 생성에 실패했습니다</translation>
    </message>
    <message>
        <source>启动录制失败</source>
        <translation>녹화 시작에 실패했습니다</translation>
    </message>
</context>
<context>
    <name>ScanPedalInput</name>
    <message>
        <source>保存失败，请重试。</source>
        <translation>저장에 실패했습니다. 다시 시도하세요.</translation>
    </message>
    <message>
        <source>请只踩踏一个按键，不要同时按其他键。</source>
        <translation>키를 하나만 밟고 다른 키를 동시에 누르지 마세요.</translation>
    </message>
    <message>
        <source>请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。</source>
        <translation>설정→시스템 권한에서 풋 페달의 입력 모니터링을 허용한 후 다시 시도하세요.</translation>
    </message>
</context>
<context>
    <name>ScanPedalSettingsPage</name>
    <message>
        <source>踩下</source>
        <translation>밟기</translation>
    </message>
    <message>
        <source>松开</source>
        <translation>떼기</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>확인</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>풋 페달</translation>
    </message>
    <message>
        <source>绑定设备后，踩踏即可扫描。</source>
        <translation>장치를 등록하면 밟는 것만으로 스캔할 수 있습니다.</translation>
    </message>
    <message>
        <source>设备绑定</source>
        <translation>장치 등록</translation>
    </message>
    <message>
        <source>启用脚踏板</source>
        <translation>풋 페달 사용</translation>
    </message>
    <message>
        <source>学习后，踩踏一次触发当前模块扫描。仅在主窗口位于前台且未处理图片时生效。</source>
        <translation>학습 후 한 번 밟으면 현재 모듈에서 스캔합니다. 기본 창이 앞에 있고 이미지를 처리하지 않을 때만 작동합니다.</translation>
    </message>
    <message>
        <source>
读取输入设备需要所在用户属于 input 组（加入后需重新登录），使用普通用户权限监听，不独占设备。请只绑定专用键盘式 HID 脚踏板；程序前台时识别踏板并过滤对应按键，后台时释放监听，踏板可能像键盘一样输入按键。普通键盘不要作为脚踏板绑定。</source>
        <translation>
입력 장치를 읽으려면 사용자가 input 그룹에 속해야 합니다(추가 후 다시 로그인 필요). 일반 사용자 권한으로 수신하며 장치를 독점하지 않습니다. 전용 키보드형 HID 풋 페달만 등록하세요. 프로그램이 앞에 있을 때는 페달을 인식하고 해당 키를 걸러 내며, 뒤에 있을 때는 수신을 해제하므로 페달이 키보드처럼 키를 입력할 수 있습니다. 일반 키보드를 풋 페달로 등록하지 마세요.</translation>
    </message>
    <message>
        <source>前往系统权限</source>
        <translation>시스템 권한 열기</translation>
    </message>
    <message>
        <source>已绑定设备</source>
        <translation>등록된 장치</translation>
    </message>
    <message>
        <source>触发按键</source>
        <translation>트리거 키</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>상태</translation>
    </message>
    <message>
        <source>此平台暂不支持脚踏板绑定</source>
        <translation>이 플랫폼에서는 풋 페달 등록을 지원하지 않습니다</translation>
    </message>
    <message>
        <source>输入监听不可用，请重启程序后重试</source>
        <translation>입력 수신을 사용할 수 없습니다. 프로그램을 다시 시작한 후 시도하세요</translation>
    </message>
    <message>
        <source>未绑定</source>
        <translation>등록되지 않음</translation>
    </message>
    <message>
        <source>未连接，请插入设备；更换接口后可能需要重新学习</source>
        <translation>연결되지 않음: 장치를 연결하세요. 포트를 바꾼 경우 다시 학습해야 할 수 있습니다</translation>
    </message>
    <message>
        <source>设备身份不唯一，请重新学习</source>
        <translation>장치를 고유하게 식별할 수 없습니다. 다시 학습하세요</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>연결됨</translation>
    </message>
    <message>
        <source>已停用</source>
        <translation>사용 안 함</translation>
    </message>
    <message>
        <source>请允许输入监控，然后返回重试</source>
        <translation>입력 모니터링을 허용한 후 다시 시도하세요</translation>
    </message>
    <message>
        <source>请先松开脚踏板，再踩踏扫描</source>
        <translation>먼저 페달을 뗀 다음 밟아서 스캔하세요</translation>
    </message>
    <message>
        <source>重新学习</source>
        <translation>다시 학습</translation>
    </message>
    <message>
        <source>开始学习</source>
        <translation>학습 시작</translation>
    </message>
    <message>
        <source>解除绑定</source>
        <translation>등록 해제</translation>
    </message>
    <message>
        <source>学习脚踏板</source>
        <translation>풋 페달 학습</translation>
    </message>
    <message>
        <source>请踩下并松开脚踏板一次。学习期间不会扫描。</source>
        <translation>풋 페달을 한 번 밟았다 떼세요. 학습 중에는 스캔하지 않습니다.</translation>
    </message>
    <message>
        <source>踩下、松开、确认</source>
        <translation>밟기, 떼기, 확인</translation>
    </message>
    <message>
        <source>等待踩踏</source>
        <translation>밟기를 기다리는 중</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>使用此绑定</source>
        <translation>이 등록 사용</translation>
    </message>
    <message>
        <source>已识别</source>
        <translation>인식됨</translation>
    </message>
    <message>
        <source>设备：%1
按键：%2
请确认这是你的脚踏板。</source>
        <translation>장치: %1
키: %2
사용 중인 풋 페달이 맞는지 확인하세요.</translation>
    </message>
    <message>
        <source>设备已断开，请重新踩踏。</source>
        <translation>장치 연결이 끊어졌습니다. 다시 밟으세요.</translation>
    </message>
    <message>
        <source>学习超时，原绑定未更改，请重试。</source>
        <translation>학습 시간이 초과되었습니다. 기존 등록은 변경되지 않았습니다. 다시 시도하세요.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>标准压缩</source>
        <translation>표준 압축</translation>
    </message>
    <message>
        <source>低压缩率</source>
        <translation>낮은 압축률</translation>
    </message>
    <message>
        <source>高压缩率</source>
        <translation>높은 압축률</translation>
    </message>
    <message>
        <source>保存未经裁剪、展平的拍摄原图，便于重新调整，会占用额外磁盘空间。此设置对后续扫描生效。关闭后，成功保存结果的原图将在下次扫描或退出时清理；失败、取消或尚未完整导出时仍保留。清理后无法重新调整历史书页。</source>
        <translation>자르기 및 평탄화 전의 촬영 원본을 저장하여 나중에 다시 조정할 수 있게 합니다. 추가 디스크 공간을 사용합니다. 이 설정은 이후 스캔에 적용됩니다. 끄면 성공적으로 저장된 결과의 원본은 다음 스캔 또는 종료 시 정리되며, 실패, 취소 또는 내보내기가 완료되지 않은 원본은 유지됩니다. 정리된 후에는 지난 페이지를 다시 조정할 수 없습니다.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>설정</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>이미지</translation>
    </message>
    <message>
        <source>脚踏板</source>
        <translation>풋 페달</translation>
    </message>
    <message>
        <source>系统权限</source>
        <translation>시스템 권한</translation>
    </message>
    <message>
        <source>设备诊断</source>
        <translation>장치 진단</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>정보</translation>
    </message>
    <message>
        <source>图像压缩选项</source>
        <translation>이미지 압축 옵션</translation>
    </message>
    <message>
        <source>书籍扫描</source>
        <translation>도서 스캔</translation>
    </message>
    <message>
        <source>JPG(图像)</source>
        <translation>JPG(이미지)</translation>
    </message>
    <message>
        <source>PDF(图像)</source>
        <translation>PDF(이미지)</translation>
    </message>
    <message>
        <source>保留书扫原图</source>
        <translation>도서 스캔 원본 유지</translation>
    </message>
    <message>
        <source>保留拍摄原图，便于重新处理，会占用额外磁盘空间。</source>
        <translation>촬영 원본을 유지하여 다시 처리할 수 있게 합니다. 추가 디스크 공간을 사용합니다.</translation>
    </message>
    <message>
        <source>恢复默认</source>
        <translation>기본값 복원</translation>
    </message>
</context>
<context>
    <name>SharedCameraViewModel</name>
    <message>
        <source>等待授权的设备已断开</source>
        <translation>권한을 기다리던 장치의 연결이 끊어졌습니다</translation>
    </message>
    <message>
        <source>摄像头受系统或组织限制</source>
        <translation>카메라가 시스템 또는 조직에 의해 제한되어 있습니다</translation>
    </message>
    <message>
        <source>摄像头权限未允许，请在设置的“系统权限”中允许访问</source>
        <translation>카메라 권한이 허용되지 않았습니다. 설정의 "시스템 권한"에서 접근을 허용하세요</translation>
    </message>
    <message>
        <source>摄像头没有画面，未保存。请检查摄像头的连接，或重新插拔摄像头。</source>
        <translation>카메라에 화면이 없어 저장하지 않았습니다. 카메라 연결을 확인하거나 다시 연결하세요.</translation>
    </message>
</context>
<context>
    <name>SharedPreviewWidget</name>
    <message>
        <source>正在处理...</source>
        <translation>처리 중...</translation>
    </message>
</context>
<context>
    <name>SystemPermissionPanel</name>
    <message>
        <source>摄像头</source>
        <translation>카메라</translation>
    </message>
    <message>
        <source>用于实时预览、拍照和录像</source>
        <translation>실시간 미리 보기, 사진 촬영 및 녹화에 사용</translation>
    </message>
    <message>
        <source>麦克风</source>
        <translation>마이크</translation>
    </message>
    <message>
        <source>仅在录制声音时使用</source>
        <translation>소리를 녹음할 때만 사용</translation>
    </message>
    <message>
        <source>输入监控（脚踏板）</source>
        <translation>입력 모니터링(풋 페달)</translation>
    </message>
    <message>
        <source>用于学习脚踏板和踩踏扫描。读取输入设备需要当前用户属于 input 组；加入后需重新登录。</source>
        <translation>풋 페달 학습과 페달 스캔에 사용합니다. 입력 장치를 읽으려면 현재 사용자가 input 그룹에 속해야 하며, 추가 후 다시 로그인해야 합니다.</translation>
    </message>
    <message>
        <source>正在请求权限…</source>
        <translation>권한 요청 중…</translation>
    </message>
    <message>
        <source>已允许</source>
        <translation>허용됨</translation>
    </message>
    <message>
        <source>尚未请求</source>
        <translation>아직 요청하지 않음</translation>
    </message>
    <message>
        <source>未允许</source>
        <translation>허용되지 않음</translation>
    </message>
    <message>
        <source>受系统或组织限制</source>
        <translation>시스템 또는 조직에 의해 제한됨</translation>
    </message>
    <message>
        <source>由系统管理</source>
        <translation>시스템에서 관리</translation>
    </message>
    <message>
        <source>无法确定</source>
        <translation>확인할 수 없음</translation>
    </message>
    <message>
        <source>请求访问</source>
        <translation>접근 요청</translation>
    </message>
    <message>
        <source>打开系统设置</source>
        <translation>시스템 설정 열기</translation>
    </message>
    <message>
        <source>无法执行权限操作，请稍后重试</source>
        <translation>권한 작업을 실행할 수 없습니다. 잠시 후 다시 시도하세요</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>软件更新</source>
        <translation>소프트웨어 업데이트</translation>
    </message>
    <message>
        <source>正在检查更新...</source>
        <translation>업데이트 확인 중...</translation>
    </message>
    <message>
        <source>稍后</source>
        <translation>나중에</translation>
    </message>
    <message>
        <source>立即更新</source>
        <translation>지금 업데이트</translation>
    </message>
    <message>
        <source>当前版本: v%1</source>
        <translation>현재 버전: v%1</translation>
    </message>
    <message>
        <source>取消更新</source>
        <translation>업데이트 취소</translation>
    </message>
    <message>
        <source>发现新版本: v%1</source>
        <translation>새 버전 발견: v%1</translation>
    </message>
    <message>
        <source>可以更新到新版本</source>
        <translation>새 버전으로 업데이트할 수 있습니다</translation>
    </message>
    <message>
        <source>正在下载...</source>
        <translation>다운로드 중...</translation>
    </message>
    <message>
        <source>正在下载... (%1 MB)</source>
        <translation>다운로드 중... (%1 MB)</translation>
    </message>
    <message>
        <source>正在下载... %1%</source>
        <translation>다운로드 중... %1%</translation>
    </message>
    <message>
        <source>更新已就绪，请重启应用</source>
        <translation>업데이트가 준비되었습니다. 애플리케이션을 다시 시작하세요</translation>
    </message>
    <message>
        <source>已取消更新</source>
        <translation>업데이트가 취소되었습니다</translation>
    </message>
    <message>
        <source>更新中...</source>
        <translation>업데이트 중...</translation>
    </message>
    <message>
        <source>正在应用更新...</source>
        <translation>업데이트 적용 중...</translation>
    </message>
    <message>
        <source>正在准备更新...</source>
        <translation>업데이트 준비 중...</translation>
    </message>
</context>
<context>
    <name>Varnel::UpdateService</name>
    <message>
        <source>准备更新失败</source>
        <translation>업데이트 준비에 실패했습니다</translation>
    </message>
    <message>
        <source>Failed to launch update helper with admin privileges</source>
        <translation>관리자 권한으로 업데이트 도우미를 실행하지 못했습니다</translation>
    </message>
</context>
<context>
    <name>WatermarkPopup</name>
    <message>
        <source>内容</source>
        <translation>내용</translation>
    </message>
    <message>
        <source>字体</source>
        <translation>글꼴</translation>
    </message>
    <message>
        <source>字号</source>
        <translation>글꼴 크기</translation>
    </message>
    <message>
        <source>颜色</source>
        <translation>색</translation>
    </message>
    <message>
        <source>透明度</source>
        <translation>투명도</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>스타일</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>위치</translation>
    </message>
    <message>
        <source>不透明</source>
        <translation>불투명</translation>
    </message>
    <message>
        <source>半透明</source>
        <translation>반투명</translation>
    </message>
    <message>
        <source>水平显示</source>
        <translation>가로</translation>
    </message>
    <message>
        <source>垂直显示</source>
        <translation>세로</translation>
    </message>
    <message>
        <source>倾斜显示</source>
        <translation>대각선</translation>
    </message>
    <message>
        <source>内容填满整个页面</source>
        <translation>내용으로 페이지 전체 채우기</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上左边对齐</source>
        <translation>왼쪽 위</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上居中对齐</source>
        <translation>가운데 위</translation>
    </message>
    <message>
        <source>内容在垂直方向上顶部对齐，在水平方向上右边对齐</source>
        <translation>오른쪽 위</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上左边对齐</source>
        <translation>왼쪽 가운데</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上居中对齐</source>
        <translation>가운데</translation>
    </message>
    <message>
        <source>内容在垂直方向上中间对齐，在水平方向上右边对齐</source>
        <translation>오른쪽 가운데</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上左边对齐</source>
        <translation>왼쪽 아래</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上居中对齐</source>
        <translation>가운데 아래</translation>
    </message>
    <message>
        <source>内容在垂直方向上底部对齐，在水平方向上右边对齐</source>
        <translation>오른쪽 아래</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>이미지</translation>
    </message>
    <message>
        <source>选择图片水印</source>
        <translation>워터마크 이미지 선택</translation>
    </message>
    <message>
        <source>无水印</source>
        <translation>워터마크 없음</translation>
    </message>
    <message>
        <source>添加水印</source>
        <translation>워터마크 추가</translation>
    </message>
    <message>
        <source>图片文件 (*.png *.jpg *.jpeg *.bmp)</source>
        <translation>이미지 파일 (*.png *.jpg *.jpeg *.bmp)</translation>
    </message>
</context>
<context>
    <name>WhiteboardModule</name>
    <message>
        <source>展台</source>
        <translation>화이트보드</translation>
    </message>
    <message>
        <source>实时展示画面，支持批注和录制</source>
        <translation>실시간 화면 표시, 주석 및 녹화 지원</translation>
    </message>
</context>
<context>
    <name>WhiteboardViewModel</name>
    <message>
        <source>相机未初始化</source>
        <translation>카메라가 초기화되지 않았습니다</translation>
    </message>
    <message>
        <source>视图未初始化</source>
        <translation>보기가 초기화되지 않았습니다</translation>
    </message>
    <message>
        <source>无法获取当前帧</source>
        <translation>현재 프레임을 가져올 수 없습니다</translation>
    </message>
    <message>
        <source>截图合成失败</source>
        <translation>스크린샷 합성에 실패했습니다</translation>
    </message>
    <message>
        <source>保存图像失败</source>
        <translation>이미지 저장에 실패했습니다</translation>
    </message>
</context>
<context>
    <name>WifiDeviceDialog</name>
    <message>
        <source>WiFi 设备管理</source>
        <translation>Wi-Fi 장치 관리</translation>
    </message>
    <message>
        <source>搜索设备（路由器模式）</source>
        <translation>장치 검색(라우터 모드)</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>검색</translation>
    </message>
    <message>
        <source>添加选中</source>
        <translation>선택 항목 추가</translation>
    </message>
    <message>
        <source>手动添加</source>
        <translation>수동 추가</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>추가</translation>
    </message>
    <message>
        <source>最近使用（点击填入，右键删除）</source>
        <translation>최근 사용(클릭하여 입력, 오른쪽 클릭하여 삭제)</translation>
    </message>
    <message>
        <source>STA 配置</source>
        <translation>STA 설정</translation>
    </message>
    <message>
        <source>显示密码</source>
        <translation>비밀번호 표시</translation>
    </message>
    <message>
        <source>可选，留空自动</source>
        <translation>선택 사항, 비워 두면 자동</translation>
    </message>
    <message>
        <source>密码:</source>
        <translation>비밀번호:</translation>
    </message>
    <message>
        <source>静态IP:</source>
        <translation>고정 IP:</translation>
    </message>
    <message>
        <source>启用 STA</source>
        <translation>STA 사용</translation>
    </message>
    <message>
        <source>将设备连接至上方路由器 WiFi（STA 模式）</source>
        <translation>장치를 위의 라우터 Wi-Fi에 연결합니다(STA 모드)</translation>
    </message>
    <message>
        <source>恢复 AP 模式</source>
        <translation>AP 모드 복원</translation>
    </message>
    <message>
        <source>清除设备 STA 配置，恢复设备热点（AP）模式</source>
        <translation>장치의 STA 설정을 지우고 장치 핫스폿(AP) 모드로 복원합니다</translation>
    </message>
    <message>
        <source>历史配置（点击填入，右键移除记录）</source>
        <translation>이전 설정(클릭하여 입력, 오른쪽 클릭하여 기록 제거)</translation>
    </message>
    <message>
        <source>隐藏密码</source>
        <translation>비밀번호 숨기기</translation>
    </message>
    <message>
        <source>静态IP: %1</source>
        <translation>고정 IP: %1</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>삭제</translation>
    </message>
    <message>
        <source>移除记录</source>
        <translation>기록 제거</translation>
    </message>
    <message>
        <source>正在搜索局域网设备</source>
        <translation>로컬 네트워크에서 장치를 검색하는 중</translation>
    </message>
    <message>
        <source>未找到设备，请确认WIFI设备已启动或连接路由器并重试</source>
        <translation>장치를 찾을 수 없습니다. Wi-Fi 장치가 켜져 있거나 라우터에 연결되어 있는지 확인한 후 다시 시도하세요</translation>
    </message>
</context>
<context>
    <name>OcrWorker</name>
    <message>
        <source>没有可识别的图像</source>
        <translation>인식할 이미지가 없습니다</translation>
    </message>
    <message>
        <source>文字识别不可用</source>
        <translation>텍스트 인식을 사용할 수 없습니다</translation>
    </message>
    <message>
        <source>所选识别语言未安装</source>
        <translation>선택한 인식 언어가 설치되어 있지 않습니다</translation>
    </message>
    <message>
        <source>文字识别失败</source>
        <translation>텍스트 인식에 실패했습니다</translation>
    </message>
    <message>
        <source>图像太小，未识别到文字</source>
        <translation>이미지가 너무 작아 텍스트를 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>未识别到文字</source>
        <translation>텍스트를 인식하지 못했습니다</translation>
    </message>
    <message>
        <source>无法写入识别结果文件，请检查保存目录权限和磁盘空间</source>
        <translation>인식 결과 파일을 쓸 수 없습니다. 저장 폴더 권한과 디스크 여유 공간을 확인하세요</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>保存文件夹不可写入</source>
        <translation>저장 폴더에 쓸 수 없습니다</translation>
    </message>
    <message>
        <source>文件名过长</source>
        <translation>파일 이름이 너무 깁니다</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>디스크 공간이 부족합니다</translation>
    </message>
    <message>
        <source>保存文件夹不存在</source>
        <translation>저장 폴더가 없습니다</translation>
    </message>
    <message>
        <source>目标不是普通文件</source>
        <translation>대상이 일반 파일이 아닙니다</translation>
    </message>
    <message>
        <source>%1（%2）</source>
        <translation>%1 (%2)</translation>
    </message>
</context>
</TS>
