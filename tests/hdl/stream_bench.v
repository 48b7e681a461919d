// Drives bresenham_scaler_stream in a Verilog simulator (Icarus): the beats
// come from a file, one a line, and are offered on random clocks (an
// offered beat stays until taken, as AXI requires); m_tready is random;
// every output beat goes to a file with its clock, tuser and tlast. The
// same bench as stream_bench.h, so that the GoogleTest cases run under a
// second simulator and the C++ side compares the frames.
//   vvp BENCH.vvp +beats=FILE +out=FILE +seed=N +valid=PERMILLE +ready=PERMILLE +limit=CLOCKS
// A beat's line: tuser tlast src_width src_height dst_width dst_height
// width_threshold height_threshold tdata, all hexadecimal. The output
// ends with "end CLOCKS HUNG".
`timescale 1ns / 1ps
module stream_bench;
  parameter CHANNELS = 3;
  parameter PIXELS_PER_CLOCK = 1;
  parameter MAX_WIDTH = 1920;
  localparam BW = PIXELS_PER_CLOCK * CHANNELS * 8;

  reg clk = 1'b0;
  reg rst = 1'b1;
  reg [15:0] src_width = 16'd1, src_height = 16'd1, dst_width = 16'd1, dst_height = 16'd1;
  reg [15:0] width_threshold = 16'd0, height_threshold = 16'd0;
  reg [BW-1:0] s_tdata = {BW{1'b0}};
  reg s_tvalid = 1'b0, s_tuser = 1'b0, s_tlast = 1'b0, m_tready = 1'b0;
  wire s_tready, m_tvalid, m_tuser, m_tlast;
  wire [BW-1:0] m_tdata;

  bresenham_scaler_stream #(
    .CHANNELS(CHANNELS), .PIXELS_PER_CLOCK(PIXELS_PER_CLOCK), .MAX_WIDTH(MAX_WIDTH)
  ) dut (
    .clk(clk), .rst(rst),
    .src_width(src_width), .src_height(src_height), .dst_width(dst_width), .dst_height(dst_height),
    .width_threshold(width_threshold), .height_threshold(height_threshold),
    .s_tdata(s_tdata), .s_tvalid(s_tvalid), .s_tuser(s_tuser), .s_tlast(s_tlast),
    .s_tready(s_tready),
    .m_tdata(m_tdata), .m_tvalid(m_tvalid), .m_tuser(m_tuser), .m_tlast(m_tlast),
    .m_tready(m_tready));

  reg [8*1024-1:0] beats_path, out_path;
  integer beats_file, out_file, fields;
  integer seed, valid_chance, ready_chance;
  reg [63:0] limit, clocks, quiet;
  reg have_beat, offered, taken, given, draw;
  reg in_user, in_last;
  reg [15:0] in_sw, in_sh, in_dw, in_dh, in_thw, in_thh;
  reg [63:0] in_data;

  task read_beat;
    begin
      fields = $fscanf(beats_file, "%h %h %h %h %h %h %h %h %h\n", in_user, in_last, in_sw, in_sh,
                       in_dw, in_dh, in_thw, in_thh, in_data);
      have_beat = fields == 9;
    end
  endtask

  // draw = 1 with the chance permille / 1000.
  task roll(input integer permille);
    integer r;
    begin
      r = $random(seed);
      if (r < 0) r = -(r + 1);
      draw = (r % 1000) < permille;
    end
  endtask

  task tick;
    begin
      clk = 1'b1;
      #5;
      clk = 1'b0;
      #5;
    end
  endtask

  initial begin
    if (!$value$plusargs("beats=%s", beats_path) || !$value$plusargs("out=%s", out_path) ||
        !$value$plusargs("seed=%d", seed) || !$value$plusargs("valid=%d", valid_chance) ||
        !$value$plusargs("ready=%d", ready_chance) || !$value$plusargs("limit=%d", limit)) begin
      $display("usage: vvp BENCH.vvp +beats=FILE +out=FILE +seed=N +valid=PERMILLE +ready=PERMILLE +limit=CLOCKS");
      $finish_and_return(2);
    end
    beats_file = $fopen(beats_path, "r");
    out_file = $fopen(out_path, "w");
    if (beats_file == 0 || out_file == 0) begin
      $display("stream_bench: cannot open %0s or %0s", beats_path, out_path);
      $finish_and_return(2);
    end
    repeat (4) tick;
    rst = 1'b0;
    read_beat;
    offered = 1'b0;
    clocks = 64'd0;
    quiet = 64'd0;
    // Inputs change while clk is low; the handshakes are sampled just
    // before the rising edge, as the core sees them.
    while (clocks < limit && quiet <= 64'd4000) begin
      if (!offered && have_beat) begin
        roll(valid_chance);
        offered = draw;
      end
      s_tvalid = offered;
      if (have_beat) begin
        s_tdata = in_data[BW-1:0];
        s_tuser = in_user;
        s_tlast = in_last;
        src_width = in_sw;
        src_height = in_sh;
        dst_width = in_dw;
        dst_height = in_dh;
        width_threshold = in_thw;
        height_threshold = in_thh;
      end
      roll(ready_chance);
      m_tready = draw;
      #1;
      taken = s_tvalid && s_tready;
      given = m_tvalid && m_tready;
      if (given) $fwrite(out_file, "%0d %0d %0d %h\n", clocks, m_tuser, m_tlast, m_tdata);
      #4;
      tick;
      clocks = clocks + 64'd1;
      if (taken) begin
        offered = 1'b0;
        read_beat;
      end
      quiet = (given || have_beat) ? 64'd0 : quiet + 64'd1;
    end
    $fwrite(out_file, "end %0d %0d\n", clocks, quiet <= 64'd4000);
    $fclose(out_file);
    $fclose(beats_file);
    $finish;
  end
endmodule
