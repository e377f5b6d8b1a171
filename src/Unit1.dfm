object Form1: TForm1
  Left = 192
  Top = 114
  Width = 696
  Height = 480
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object IMPRIMNE: TButton
    Left = 280
    Top = 152
    Width = 75
    Height = 25
    Caption = 'IMPRIME'
    TabOrder = 0
    OnClick = IMPRIMNEClick
  end
end
