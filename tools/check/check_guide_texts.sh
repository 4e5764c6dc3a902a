#!/usr/bin/env bash
# The texts the teachers' guide quotes from the program, each checked twice: it stands in the
# guide (docs/guide-ja.md), and it stands in the layer of the source (a folder of src/) that shows it. A caption renamed
# in the program, or misquoted in the guide, fails here.
#   check_guide_texts.sh REPO
set -euo pipefail
repo="$1"
guide="$repo/docs/guide-ja.md"

# text | the file that shows it | where the user sees it. A text in 「」 is a caption, title or
# line the guide quotes in 「」: the guide has it in its brackets, and the source has it as a
# whole string literal or the end of one (before its closing quote or a line break).
table=$(cat <<'TABLE'
「温度と気圧」|src/platform|the window's title, which the panel's title is too
「温度」|src/ui|the panel's label of the temperature box
「気圧」|src/ui|the panel's label of the pressure box
「１分ごとに測定」|src/ui|the panel's line under the boxes, per-minute mode
「１秒ごとに測定」|src/ui|the same line, tenth-second mode
「せつめい」|src/ui|button
「せってい」|src/ui|button
「リセット」|src/ui|button
「スタート」|src/ui|button
「ストップ」|src/ui|button, while recording
「おわり」|src/ui|button
「プログラムのせつめい」|src/ui|the explanation's title
「了解」|src/forms|the explanation's button
「データをけしますか？」|src/ui|the reset question
「本当に終了しますか？」|src/ui|the quit question
「Y/はい」|src/forms|yes button
「N/いいえ」|src/forms|no button
「記録の復元」|src/app|the recovery question's title
「前回の記録が終わっていません。」|src/app|the recovery question
「読み込みますか？」|src/app|the recovery question
「もみろが接続されていません」|src/core|the window's title, the box's device gone
「もみろが接続されていません!」|src/ui|the start-up line, no identification, and the screen's line while the box is not connected
「温度計と気圧計の設定」|src/ui|the settings window's title
「共有中」|src/ui|the window's title while sharing the screen
「操作パネルを隠す」|src/platform|the pupil's page: the panel hidden
「温度計の設定」|src/ui|settings frame
「気圧計の設定」|src/ui|settings frame
「自動で目盛りをつける」|src/ui|settings check box
「温度計の最高値」|src/ui|settings label
「温度計の最低値」|src/ui|settings label
「気圧計の最高値」|src/ui|settings label
「気圧計の最低値」|src/ui|settings label
「温度センサーの種類」|src/ui|settings frame
「気温センサー　（～５０）」|src/ui|settings option
「液温センサー（～１００）」|src/ui|settings option
「気圧センサーの設定」|src/ui|settings frame
「１ｈＰａ」|src/ui|settings option
「２ｈＰａ」|src/ui|settings option
「測定時間の設定」|src/ui|settings frame
「0.1秒ごと（16分間記録可能）」|src/ui|settings option
「１分ごと （８日間記録可能）」|src/ui|settings option
「設定をおわる」|src/ui|settings button
「キャンセル」|src/ui|settings button
「キャンセル」|src/forms|the port prompt's button
「もみろ」がつながっていません！|src/core|the port prompt's title
「もみろ」が接続してあるシリアルポート番号を入力して下さい。|src/core|the port prompt
現在のシリアルポート番号は|src/core|the port prompt
または、「もみろ」の電源を確認して下さい。|src/core|the port prompt
「OK」|src/forms|the port prompt's button
「液温データを読みこみます。」|src/core|start-up line, EKION.CSV
「気温データを読みこみます。」|src/core|start-up line, KION.CSV
「気圧データ(1hpaごと)を読みこみます。」|src/core|start-up line, KIATU1.CSV
「気圧データ(2hpaごと)を読みこみます。」|src/core|start-up line, KIATU2.CSV
「データが足りません！」|src/core|start-up line, a short calibration file
「基本数値設定中」|src/core|start-up line
「Kiatu.txt 読み込み中」|src/core|start-up line
「設定終了」|src/core|start-up line
日時,経過(秒),温度(℃),気圧(hPa)|src/core|the recording log's header
「もみろ 温度・気圧」|packaging/momiro.desktop|the menu entry
「もみろ 温度・気圧（デモ）」|packaging/momiro-demo.desktop|the demo's menu entry
TABLE
)

# Keys the guide names, and the key the program's window code acts on.
keys=$(cat <<'TABLE'
F11|SDLK_F11|src/platform/window/sdl/display_sdl.cpp
F11|VK_F11|src/platform/window/win32/display_win32.cpp
F12|SDLK_F12|src/platform/window/sdl/display_sdl.cpp
F12|VK_F12|src/platform/window/win32/display_win32.cpp
Esc|KeyEsc|src/forms/forms_input.cpp
Tab|KeyTab|src/forms/forms_input.cpp
Shift+Tab|KeyTab|src/forms/forms_input.cpp
Enter|KeyEnter|src/forms/forms_input.cpp
TABLE
)

# The guide's lines joined, without their indentation, so a quote wrapped over two lines of
# the Markdown source is found as one.
joined=$(sed 's/^[[:space:]]*//' "$guide" | tr -d '\n')
fail=0 count=0
while IFS='|' read -r text file where; do
  [ -n "$text" ] || continue
  count=$((count + 1))
  if [[ "$text" == 「*」 ]]; then
    bare="${text#「}" bare="${bare%」}"
    grep -qF -- "$text" <<<"$joined" || { echo "not in the guide: $text ($where)"; fail=1; }
    if [[ "$file" == *.desktop ]]; then  # a menu entry's name: the whole value of Name[ja]
      grep -qxF -- "Name[ja]=$bare" "$repo/$file" || { echo "not in $file: Name[ja]=$bare ($where)"; fail=1; }
    else
      grep -rqF -e "$bare\"" -e "$bare\\r" -- "$repo/$file" || { echo "not in $file: \"$bare\" ($where)"; fail=1; }
    fi
  else
    grep -qF -- "$text" <<<"$joined" || { echo "not in the guide: $text ($where)"; fail=1; }
    grep -rqF -- "$text" "$repo/$file" || { echo "not in $file: $text ($where)"; fail=1; }
  fi
done <<<"$table"
while IFS='|' read -r key symbol file; do
  count=$((count + 1))
  grep -qF -- "$key" <<<"$joined" || { echo "key not in the guide: $key"; fail=1; }
  grep -rqw -- "$symbol" "$repo/$file" || { echo "key $key: no $symbol in $file"; fail=1; }
done <<<"$keys"
[ "$fail" -eq 0 ] && echo "guide: all $count quoted texts and keys found in the guide and in the program"
exit "$fail"
